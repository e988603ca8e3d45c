/*
 * Reads the process's own command line from the kernel, splits it at zero bytes and hands on every
 * argument after the program path, with an argument that is not valid UTF-8 turned into the empty
 * text.
 */
#include "command_line.hpp"

#include <QStringDecoder>
#include <fstream>
#include <iterator>

namespace halvane::host {

std::vector<std::string> GetCommandLineArgumentsUtf8() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    if (!file) {
        return {};
    }
    const std::string command_line{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return {};
    }
    const std::vector<std::string_view> arguments = SplitCommandLine(command_line);
    std::vector<std::string> result;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        result.push_back(ArgumentToUtf8(arguments[i]));
    }
    return result;
}

std::vector<std::string_view> SplitCommandLine(std::string_view command_line) {
    std::vector<std::string_view> arguments;
    while (!command_line.empty()) {
        // A last argument without its closing zero byte is kept whole: find gives npos, substr
        // takes the rest and the loop ends. With "a\0b\0" the last zero empties the view, so the
        // result is "a" and "b" and no empty third argument.
        const std::size_t end = command_line.find('\0');
        arguments.push_back(command_line.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        command_line.remove_prefix(end + 1);
    }
    return arguments;
}

std::string ArgumentToUtf8(std::string_view argument) {
    // Qt's decoder rejects overlong forms, encoded surrogates and code points past U+10FFFF.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(argument.data(), static_cast<qsizetype>(argument.size())));
    // The decoded text serves only as a check; the bytes returned are the argument's own.
    if (decoder.hasError()) {
        return {};
    }
    return std::string(argument);
}

}  // namespace halvane::host
