#pragma once

#include <charconv>
#include <concepts>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Where the program's text goes: standard output or error, or a string in
// the tests. Not a C++ stream: the streams' locale, which none of this text
// needs, took 0.4 ms at every start of the program, a sixth of a comparison
// of two images.
namespace quenlow {

class TextOutput {
public:
    TextOutput() = default;
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;
    virtual ~TextOutput() = default;

    TextOutput& operator<<(std::string_view text) {
        Put(text);
        return *this;
    }
    TextOutput& operator<<(char c) { return *this << std::string_view(&c, 1); }
    template <std::integral Number>
        requires(!std::same_as<Number, char> && !std::same_as<Number, bool>)
    TextOutput& operator<<(Number number) {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
    }

    // Passes on what is held back; false when a write has failed, errno then
    // saying why where the system said.
    virtual bool Flush() = 0;
    // Whether a write has failed so far.
    virtual bool Failed() const = 0;

private:
    virtual void Put(std::string_view text) = 0;
};

// Standard output or error, through the C library's buffer as the C++
// streams wrote it.
class FileOutput final : public TextOutput {
public:
    explicit FileOutput(std::FILE* file) : file_(file) {}
    bool Flush() override;
    bool Failed() const override { return std::ferror(file_) != 0; }

private:
    void Put(std::string_view text) override {
        if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) NoteFailure();
    }
    // Keeps why the first write that failed did, and leaves it in errno, so
    // that the check after a write and the flush at the end tell that and
    // not what a later call left there.
    void NoteFailure();

    std::FILE* file_;
    int error_ = 0;  // errno's value for the first failed write; 0 before
};

// The output could not take the text: a full disk, a pipe whose reader is
// gone. Nothing more can be written, so the run stops. Its text is "cannot
// write the output: " and why: `error`, errno as the failed write left it,
// or none where the output failed without a system call.
class OutputFailure : public std::runtime_error {
public:
    explicit OutputFailure(int error);
    // Why, without "cannot write the output: ".
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// The exit status of a command that wrote its files and kept them, but
// whose report of them the output refused: not 1, which says that nothing
// was written.
constexpr int kWrittenUnreported = 4;

// The line that tells of that on standard error: "wrote A and B, but the
// report could not be printed: " and why.
std::string WrittenUnreported(const std::vector<std::u16string>& written, const OutputFailure& failure);

// Writes `text`, the last a command prints, and passes it on; throws
// OutputFailure when the output refuses it, so that a usage or a last line
// that never arrived does not end the run as a success.
void WriteLast(TextOutput& out, std::string_view text);

}  // namespace quenlow
