#ifndef ZYKHOST_CONSOLE_H
#define ZYKHOST_CONSOLE_H

#include <string>
#include <vector>

namespace zykhost {

/// The kinds of line the host shows.
enum class console_kind {
  error,    ///< MGlobal::displayError
  warning,  ///< MGlobal::displayWarning
  info,     ///< MGlobal::displayInfo
  status,   ///< MStatus::perror, the whole line "prefix: description"
};

/// The texts of the lines of one kind shown since the last clear, oldest first.
std::vector<std::string> console_lines(console_kind kind);
/// Forgets the recorded lines.
void clear_console();

/// The text as the host prints it: control characters (bytes below 0x20 and 0x7F) are
/// written as \n, \r, \t or \xHH, so that a line stays one line and no control sequence
/// reaches the terminal. Every other byte is kept. The recorded lines keep the text as given.
std::string printable(const std::string& text);

}  // namespace zykhost

#endif
