// The desktop's named folders, as the desktop itself keeps them. XDG_PICTURES_DIR is rarely in
// the environment: the session writes it to $XDG_CONFIG_HOME/user-dirs.dirs (else
// ~/.config/user-dirs.dirs), one `XDG_NAME_DIR="$HOME/Folder"` line a folder, in the player's
// language (a German desktop has "$HOME/Bilder"). A value is either "$HOME/..." or an absolute
// path, in double quotes with \ escaping the next character; anything else (a relative path, an
// unquoted value) is ignored, as the desktop's own tools ignore it. Lines starting with # are
// comments. The variable, when it is set to an absolute path, wins over the file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace cs {

// The folder `key` (for example "XDG_PICTURES_DIR") names in the text of a user-dirs.dirs file,
// with "$HOME" replaced by `home`; empty when the text has no usable line for it. The last
// usable line wins.
std::filesystem::path UserDirFromText(std::string_view text, std::string_view key, const std::filesystem::path& home);

// The user-dirs.dirs file this session reads: $XDG_CONFIG_HOME/user-dirs.dirs when that is an
// absolute path, else $HOME/.config/user-dirs.dirs; empty without either.
std::filesystem::path UserDirsFile();

// The player's pictures folder: $XDG_PICTURES_DIR when it is an absolute path, else the
// file's XDG_PICTURES_DIR, else $HOME/Pictures; empty without a home.
std::filesystem::path UserPicturesDir();

}  // namespace cs
