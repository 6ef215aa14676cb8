#pragma once

#include <QStringList>
#include <cstdint>

namespace tilomat {

class Window;

// Flags of the file dialogs.
constexpr uint32_t kOfnOverwritePrompt = 0x0002;
constexpr uint32_t kOfnHideReadOnly = 0x0004;
constexpr uint32_t kOfnPathMustExist = 0x0800;
constexpr uint32_t kOfnFileMustExist = 0x1000;

// Ask for a file to open or a name to save under. The buffer holds the initial name and receives
// the chosen path; a path that does not fit is refused with an error and the buffer is kept.
// Cancelling returns false. The filter is pairs of zero-terminated strings, a description and
// patterns separated by ";", ended by an empty string. No extension is ever added.
bool choose_open_file(Window* owner, uint32_t flags, char* buffer, int32_t buffer_size,
                      const char* filter, const char* initial_directory);
bool choose_save_file(Window* owner, uint32_t flags, char* buffer, int32_t buffer_size,
                      const char* filter, const char* initial_directory);

// Qt's name filters for such a filter: "description (*.a *.b)", with "*.*" as every file.
QStringList name_filters(const char* filter);

}  // namespace tilomat
