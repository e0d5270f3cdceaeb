#pragma once
// The script compiler's parser and code generator recurse once per level of nesting: brackets, but also
// every `if` of an else-if chain, every `?` of a chain of conditions and every `=` of a chain of
// assignments. A few thousand levels overflow the stack and kill the player; conditions chained a few
// hundred deep take minutes to compile. So the processed source is measured first, and a scriplet that
// nests beyond these limits is refused with its place instead of being handed to the compiler.

#include <string>

namespace script {

// Brackets plus the open statement and expression chains at any point.
inline constexpr int kMaxNesting = 1000;
// Conditions (`?`) in one statement: their compile time grows with the cube of their number.
inline constexpr int kMaxConditionsPerStatement = 64;

struct NestingProblem {
    int row = 0;  // of the processed text, from 1
    int column = 0;
    std::string what;
};

// False, with the first place that goes beyond a limit, when `source` nests too deep.
bool withinNestingLimits(const std::string& source, NestingProblem& problem);

}  // namespace script
