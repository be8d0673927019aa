/*
 * Covers the part of writing outputs that is the same on every system. An OutputSet registers
 * targets, check() vets their names and resolved files before any work, create, write and close
 * fill one temporary per target, and commit() renames them all into place. The platform_output_*
 * calls do the system work and give a reason that fail() turns into problem_, and each method
 * stops at its first failure. Temporaries left unrenamed are handed to platform_output_discard by
 * the destructor.
 */
#include "platform.h"

namespace {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = [&text](size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // ASCII takes one byte; C0 and C1 leads, leads from F5 up and a continuation byte met as a
        // lead are all refused.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length check runs before any continuation byte is read, so a sequence cut off at the
        // end is refused without reading past it. The narrowed second-byte range after E0, ED, F0
        // and F4 rules out overlong forms, surrogates and values above U+10FFFF.
        if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
            return false;
        }
        for (size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// A name as it can be shown whatever its bytes: those that are not
// printable ASCII as \xHH.
std::string printable(const std::string& name) {
    std::string shown;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            static const char digits[] = "0123456789abcdef";
            // A byte such as 0x0a shows as "\x0a", in lower-case hex; 0x7F and above are escaped
            // too.
            shown += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        }
    }
    return shown;
}

}  // namespace

OutputSet::~OutputSet() {
    for (OutputTarget& target : targets_) {
        platform_output_discard(&target);
    }
}

size_t OutputSet::add(const std::string& target) {
    OutputTarget entry;
    entry.name = target;
    targets_.push_back(entry);
    return targets_.size() - 1;
}

bool OutputSet::check() {
    for (const OutputTarget& target : targets_) {
        // Names are checked first, so no platform call ever sees a name a description could not
        // hold.
        if (!is_utf8(target.name)) {
            return fail(OutputFailure::Usage, printable(target.name) + ": the name is not UTF-8 text, which a "
                                                                       "description cannot hold; give another");
        }
    }
    for (OutputTarget& target : targets_) {
        std::string reason;
        if (!platform_output_resolve(&target, &reason)) {
            return fail(OutputFailure::Refused, target.name + ": " + reason + "; it is left as it is");
        }
    }
    // Runs after every resolve because identity is set there; "a.wav" and "./a.wav" clash, and the
    // message names the earlier one first.
    for (size_t i = 0; i < targets_.size(); ++i) {
        for (size_t k = 0; k < i; ++k) {
            if (targets_[i].identity == targets_[k].identity) {
                return fail(OutputFailure::Usage, targets_[k].name + " and " + targets_[i].name +
                                                      " are the same file; give each output a file of its own");
            }
        }
    }
    return true;
}

bool OutputSet::fail(OutputFailure failure, const std::string& text) {
    problem_ = {failure, text};
    return false;
}

bool OutputSet::create(size_t i) {
    std::string reason;
    // fail() runs only when the platform call returns false.
    return platform_output_create(&targets_[i], &reason) ||
           fail(OutputFailure::Create, targets_[i].name + ": " + reason);
}

bool OutputSet::write(size_t i, const void* data, uint32_t size) {
    std::string reason;
    return platform_output_write(&targets_[i], data, size, &reason) ||
           fail(OutputFailure::Write, targets_[i].name + ": " + reason);
}

bool OutputSet::close(size_t i) {
    std::string reason;
    // A failed flush or close counts as a Write failure.
    return platform_output_close(&targets_[i], &reason) ||
           fail(OutputFailure::Write, targets_[i].name + ": " + reason);
}

bool OutputSet::commit() {
    std::string reason;
    // Every rename is checked before the first one, so a failure foreseen here replaces nothing.
    for (const OutputTarget& target : targets_) {
        if (!platform_output_renamable(target, &reason)) {
            return fail(OutputFailure::Replace, target.name + ": " + reason + "; no file was replaced");
        }
    }
    return platform_renames_held([&] {
        // Collects the names already put in place, so a rename failing midway says which targets
        // were replaced.
        std::string replaced;
        for (OutputTarget& target : targets_) {
            if (!platform_output_rename(&target, &reason)) {
                return fail(OutputFailure::Replace,
                            target.name + ": " + reason +
                                (replaced.empty() ? "; no file was replaced" : "; already replaced: " + replaced));
            }
            replaced += (replaced.empty() ? "" : ", ") + target.name;
        }
        return true;
    });
}

OutputProblem output_check(const std::vector<std::string>& targets) {
    OutputSet set;
    for (const std::string& target : targets) {
        set.add(target);
    }
    // check()'s result is not needed: problem() stays at None when every target passes.
    set.check();
    return set.problem();
}

OutputProblem output_write_files(const std::vector<OutputFile>& files) {
    OutputSet set;
    for (const OutputFile& file : files) {
        set.add(file.target);
    }
    if (!set.check()) {
        return set.problem();
    }
    // Index i is the i-th file because add() returns positions in order; on a failure the early
    // return leaves the temporaries to the set's destructor.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!set.create(i) || !set.write(i, files[i].data, files[i].size) || !set.close(i)) {
            return set.problem();
        }
    }
    // commit()'s outcome is carried by problem(), None when every file was replaced.
    set.commit();
    return set.problem();
}
