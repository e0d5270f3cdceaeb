/*
 * Forwards every key poll to the installed source; with none installed, nothing reads as down.
 */
#include "platform/os/keys.h"

namespace os {
namespace {

NoKeys noKeys;
KeySource* current = &noKeys;

}  // namespace

void useKeySource(KeySource* source) { current = source ? source : &noKeys; }

bool keyDown(Key key) { return current->isDown(key); }

}  // namespace os
