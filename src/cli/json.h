/*
 * Builds JSON text in one string as calls arrive. Each opener, key or value first calls Comma,
 * which keeps one flag per open array or object on a stack: it puts a comma before every element
 * but the first, and none right after a key. Begin and End calls must pair up. Text gives the text
 * written so far.
 */
#pragma once
// A small JSON writer for the --json outputs: keys in the order written,
// numbers in their shortest round-trip form, strings escaped.
#include "config/number_format.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace vornik::cli {

class JsonWriter {
public:
    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }
    JsonWriter& Key(std::string_view key) {
        Comma();
        String(key);
        out_ += ':';
        afterKey_ = true;
        return *this;
    }
    JsonWriter& Value(std::string_view s) {
        Comma();
        String(s);
        return *this;
    }
    JsonWriter& Value(const char* s) { return Value(std::string_view(s)); }
    JsonWriter& Value(double v) {
        Comma();
        // Infinities and NaN have no JSON number form, so they are written as null.
        out_ += std::isfinite(v) ? FormatShortest(v) : "null";
        return *this;
    }
    JsonWriter& Value(long long v) {
        Comma();
        out_ += std::to_string(v);
        return *this;
    }
    JsonWriter& Value(int v) { return Value(static_cast<long long>(v)); }
    JsonWriter& Value(bool v) {
        Comma();
        out_ += v ? "true" : "false";
        return *this;
    }
    JsonWriter& Null() {
        Comma();
        out_ += "null";
        return *this;
    }
    const std::string& Text() const { return out_; }

private:
    JsonWriter& Open(char c) {
        Comma();
        out_ += c;
        first_.push_back(true);
        return *this;
    }
    // Close does not call Comma, because a closing bracket never takes a separator.
    JsonWriter& Close(char c) {
        out_ += c;
        first_.pop_back();
        return *this;
    }
    // For example, BeginObject pushes true. Key("a") finds true, writes no comma and clears the
    // flag. The value after that key returns early. Key("b") then finds false and writes a comma
    // first.
    void Comma() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
    void String(std::string_view s) {
        out_ += '"';
        for (char c : s) {
            switch (c) {
                case '"': out_ += "\\\""; break;
                case '\\': out_ += "\\\\"; break;
                case '\n': out_ += "\\n"; break;
                case '\r': out_ += "\\r"; break;
                case '\t': out_ += "\\t"; break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        static const char* hex = "0123456789abcdef";
                        out_ += "\\u00";
                        out_ += hex[(c >> 4) & 0xF];
                        out_ += hex[c & 0xF];
                    } else {
                        out_ += c;
                    }
            }
        }
        out_ += '"';
    }

    std::string out_;
    std::vector<bool> first_;
    bool afterKey_ = false;
};

}  // namespace vornik::cli
