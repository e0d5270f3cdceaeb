// Moving extern values between their text on the host side and the script's globals.
#include <cmath>
#include <cstdio>

#include "data/printable_text.h"
#include "platform/dx/math.h"
#include "script/script_host.h"

namespace script {

namespace {

std::string format(const char* pattern, double a, double b = 0, double c = 0) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, a, b, c);
    return buffer;
}

// The one tolerance of the float read-back: a script value equal to the number in the text (up to float
// rounding of that number) leaves the text as the author wrote it.
bool floatChanged(float script, float text) {
    if (script == text) return false;
    if (std::isnan(script) && std::isnan(text)) return false;
    return !(std::fabs(script - text) / std::fabs(text) <= 1e-8f);
}

class Transfer {
public:
    explicit Transfer(ScriptModule& m) : m_(m) {}

    // The address of the script global for `v`, or null (the record is then marked missing, or the
    // global's type does not fit the record's and nothing is transferred).
    void* global(ExternVariable& v) {
        if (v.globalIndex < 0) v.globalIndex = m_.module->GetGlobalVarIndexByName(v.name.c_str());
        if (v.globalIndex < 0) {
            v.missing = true;
            return nullptr;
        }
        int typeId = 0;
        m_.module->GetGlobalVar(static_cast<asUINT>(v.globalIndex), nullptr, nullptr, &typeId);
        int expected = expectedType(v.type);
        if (expected == 0) return nullptr;  // a type the host does not transfer
        if (typeId != expected) {
            // Writing text as the wrong type would corrupt the script's variable (a string overwritten
            // with float bits): say so once and leave both sides alone.
            if (m_.reported.insert("extern-type|" + v.name).second) {
                std::printf("SCRIPT: [%s] extern %s: the script declares it as %s, not %s; not transferred\n",
                            data::printableName(m_.name).c_str(), data::printableName(v.name).c_str(),
                            m_.engine->GetTypeDeclaration(typeId), data::printableName(v.type).c_str());
            }
            return nullptr;
        }
        return m_.module->GetAddressOfGlobalVar(static_cast<asUINT>(v.globalIndex));
    }

    void in(ExternVariable& v, void* address) {
        if (v.type == "float") {
            std::sscanf(v.value.c_str(), "%f", static_cast<float*>(address));
        } else if (v.type == "color") {
            auto* c = static_cast<dx::Color*>(address);
            std::sscanf(v.value.c_str(), "%f %f %f", &c->r, &c->g, &c->b);
        } else if (v.type == "vector3") {
            auto* p = static_cast<dx::Vector3*>(address);
            dx::Vector3 read{};
            if (std::sscanf(v.value.c_str(), "%f %f %f", &read.x, &read.y, &read.z) == 3) {
                for (float* f : {&read.x, &read.y, &read.z}) *f = *f > 9e9f ? 9e9f : *f;
                *p = read;
            } else {
                *p = {0.0f, 0.0f, 0.0f};
            }
        } else if (v.type == "string") {
            *static_cast<std::string*>(address) = v.value;
        } else if (v.type == "enum") {
            *static_cast<int*>(address) = v.enumItems[v.value];
        }
    }

    void out(ExternVariable& v, void* address) {
        if (v.type == "float") {
            float script = *static_cast<float*>(address);
            float text = 0.0f;
            std::sscanf(v.value.c_str(), "%f", &text);
            if (floatChanged(script, text)) replace(v, format("%f", script));
        } else if (v.type == "color") {
            auto* c = static_cast<dx::Color*>(address);
            replaceIfDifferent(v, format("%.3f %.3f %.3f", c->r, c->g, c->b));
        } else if (v.type == "vector3") {
            auto* p = static_cast<dx::Vector3*>(address);
            replaceIfDifferent(v, format("%f %f %f", p->x, p->y, p->z));
        } else if (v.type == "string") {
            replaceIfDifferent(v, *static_cast<std::string*>(address));
        } else if (v.type == "enum") {
            int number = *static_cast<int*>(address);
            for (const auto& [item, value] : v.enumItems) {
                if (value == number) {
                    replaceIfDifferent(v, item);
                    break;
                }
            }
        }
    }

private:
    int expectedType(const std::string& type) const {
        if (type == "float") return asTYPEID_FLOAT;
        if (type == "enum") return asTYPEID_INT32;
        if (type == "vector3") return m_.vector3TypeId;
        if (type == "color") return m_.colorTypeId;
        if (type == "string") return m_.stringTypeId;
        return 0;
    }

    void replaceIfDifferent(ExternVariable& v, const std::string& text) {
        if (text != v.value) replace(v, text);
    }
    void replace(ExternVariable& v, const std::string& text) {
        v.value = text;
        v.valueSet = true;
        m_.externsDirty = true;
        ++m_.externRevision;
    }

    ScriptModule& m_;
};

}  // namespace

void ScriptHost::transferExterns(ScriptModule& m, Direction direction) {
    m.externsDirty = false;
    if (m.externs.empty()) return;
    Transfer transfer(m);
    for (ExternVariable& v : m.externs) {
        if (v.hostOnly || v.name == "script_object") continue;
        if (direction == Direction::In && !v.valueSet) continue;
        v.valueSet = false;
        void* address = transfer.global(v);
        if (!address) continue;
        if (direction == Direction::In) {
            transfer.in(v, address);
        } else {
            transfer.out(v, address);
        }
    }
    if (std::erase_if(m.externs, [](const ExternVariable& v) { return v.missing; }) > 0) ++m.externRevision;
}

}  // namespace script
