#pragma once
// The script `string`: a byte string (std::string on the C++ side) with byte-wise comparison,
// concatenation, `letter`, and numbers appended or assigned in the formats of a default output stream.

#include <angelscript.h>

#include <map>
#include <string>

#include "script/registrar.h"

namespace script {

// String literals are shared between every engine: each distinct literal is stored once and counted.
class LiteralPool final : public asIStringFactory {
public:
    ~LiteralPool() override = default;
    const void* GetStringConstant(const char* data, asUINT length) override {
        auto it = pool_.try_emplace(std::string(data, length), 0).first;
        ++it->second;
        return &it->first;
    }
    int ReleaseStringConstant(const void* str) override {
        auto it = pool_.find(*static_cast<const std::string*>(str));
        if (it == pool_.end()) return asERROR;
        if (--it->second == 0) pool_.erase(it);
        return asSUCCESS;
    }
    int GetRawStringData(const void* str, char* data, asUINT* length) const override {
        const auto* s = static_cast<const std::string*>(str);
        if (length) *length = static_cast<asUINT>(s->size());
        if (data) s->copy(data, s->size());
        return asSUCCESS;
    }

private:
    std::map<std::string, int> pool_;
};

void registerScriptString(Registrar& r);

// How a number becomes text when a script adds it to a string.
std::string formatDouble(double value);            // six significant digits, as a default ostream prints
std::string formatBits(unsigned long long value);  // lower-case hexadecimal without prefix

}  // namespace script
