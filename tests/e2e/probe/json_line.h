#pragma once

#include <windows.h>

#include <string>

// Builds one JSON object, member by member, and prints it as one line on stdout, in UTF-8.
class Json {
public:
    Json& Str(const char* key, const std::wstring& value);
    Json& Int(const char* key, long long value);
    Json& Bool(const char* key, bool value);
    Json& Rect(const char* key, const RECT& r);
    void Print();

private:
    void Key(const char* key);

    std::string text_ = "{";
};
