// The command line fed random bytes: the input is split at NUL bytes into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) args.emplace_back();
        else args.back().push_back(char(data[i]));
    }
    host::OptionsResult r = host::parseOptions(args);
    if (r.ok == !r.error.empty()) __builtin_trap();   // an error text exactly when it fails
    // An error quotes the input readably: bounded, with no control bytes.
    if (r.error.size() > 300) __builtin_trap();
    for (char c : r.error)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
    const std::string shown = host::printable(std::string(reinterpret_cast<const char*>(data), size));
    for (char c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) __builtin_trap();
    std::vector<const char*> argv = {"quorrin"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    host::parseOptions(int(argv.size()), argv.data());
    long long n;
    double d;
    const std::string whole(reinterpret_cast<const char*>(data), size);
    host::parseInteger(whole, -1000000, 1000000, n);
    host::parseNumber(whole, -1e6, 1e6, d);
    return 0;
}
