/*
 * Collects a JSON object as text: the string starts with the opening brace, members are appended
 * in call order, and Print adds the closing brace without storing it. Keys go in as they are, so
 * they must need no escaping.
 */
#include "json_line.h"

#include <cstdio>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                           nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

Json& Json::Str(const char* key, const std::wstring& value)
{
    Key(key);
    text_ += '"';
    for (const unsigned char c : Utf8(value)) {
        if (c == '"' || c == '\\') {
            text_ += '\\';
            text_ += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            text_ += escaped;
        } else {
            text_ += static_cast<char>(c);
        }
    }
    text_ += '"';
    return *this;
}

Json& Json::Int(const char* key, long long value)
{
    Key(key);
    text_ += std::to_string(value);
    return *this;
}

Json& Json::Bool(const char* key, bool value)
{
    Key(key);
    text_ += value ? "true" : "false";
    return *this;
}

Json& Json::Rect(const char* key, const RECT& r)
{
    Key(key);
    // Four numbers of up to 11 characters, five marks and the terminator take at most 50.
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "[%ld,%ld,%ld,%ld]", r.left, r.top, r.right, r.bottom);
    text_ += numbers;
    return *this;
}

void Json::Print()
{
    std::fputs((text_ + "}\n").c_str(), stdout);
    // Output to a pipe is buffered, so without the flush a waiting reader would not see the line
    // yet.
    std::fflush(stdout);
}

void Json::Key(const char* key)
{
    text_ += text_.size() > 1 ? ",\"" : "\"";
    text_ += key;
    text_ += "\":";
}
