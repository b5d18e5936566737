#ifndef ZYKHOST_CONSOLE_H
#define ZYKHOST_CONSOLE_H

#include <string>
#include <vector>

namespace zykhost {

/// The kinds of line the host shows.
/// Its lines are printed with names escaped as in every message (common/printable.hpp), so that
/// a line stays one line and no control sequence reaches the terminal; the recorded lines
/// keep the text as given.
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

}  // namespace zykhost

#endif
