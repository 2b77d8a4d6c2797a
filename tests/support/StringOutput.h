#pragma once

#include <cerrno>
#include <string>
#include <string_view>

#include "cli/TextOutput.h"

namespace quenlow::testing {

// The program's text kept in memory, as a test reads it.
class StringOutput final : public TextOutput {
public:
    bool Flush() override { return true; }
    bool Failed() const override { return false; }
    const std::string& str() const { return text_; }

private:
    void Put(std::string_view text) override { text_ += text; }

    std::string text_;
};

// An output that takes nothing, as a full disk: each write and each flush
// of what was written fails with ENOSPC.
class RefusingOutput final : public TextOutput {
public:
    bool Flush() override {
        if (failed_) errno = ENOSPC;
        return !failed_;
    }
    bool Failed() const override { return failed_; }

private:
    void Put(std::string_view) override {
        failed_ = true;
        errno = ENOSPC;
    }

    bool failed_ = false;
};

}  // namespace quenlow::testing
