// The library's one exception type. Users build the message piece by piece
// with operator<< and throw the exception by value:
//     throw ostrel::Exception() << "ERROR: ... " << name;
#pragma once

#include <exception>
#include <sstream>
#include <string>

namespace ostrel {

class Exception : public std::exception {
public:
    Exception() = default;
    Exception(const Exception& other) = default;
    ~Exception() override = default;

    const char* what() const noexcept override { return _message.c_str(); }

    // Appends value as a default-formatted output stream would print it.
    template <typename T>
    Exception& operator<<(const T& value)
    {
        std::ostringstream text;
        text << value;
        _message += text.str();
        return *this;
    }

    // A null character string appends nothing (the stream would be undefined).
    Exception& operator<<(const char* text)
    {
        if (text != nullptr)
            _message += text;
        return *this;
    }
    Exception& operator<<(char* text) { return *this << static_cast<const char*>(text); }

private:
    std::string _message;
};

} // namespace ostrel
