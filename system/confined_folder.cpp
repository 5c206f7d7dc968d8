/*
 * Compares paths by whole parts, so "/a/bc" is not inside "/a/b".
 */
#include "system/confined_folder.h"

bool lies_inside(std::string_view path, std::string_view folder) {
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.substr(0, folder.size()) == folder && (path.size() == folder.size() || path[folder.size()] == '/');
}
