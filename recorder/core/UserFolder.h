#pragma once
// The user's own folder for the files the program writes where a default
// would name the program's folder (which is no place to write): ~/Kelvra.
#include <string>

// "<home>/Kelvra/", with its closing '/'; "Kelvra/" when no home is known.
std::string KelvraUserFolder();

// Makes the user folder when folder names it and it is missing, so that it
// appears only once something is written there. Any other folder is left
// as it is. Empty when folder is another folder or the user folder is
// there; else, for the operator, why it cannot be made: something else in
// its place ("<home>/Kelvra is a file, not a folder") or the system's
// reason ("<home>/Kelvra cannot be made: Permission denied").
std::string MakeUserFolderFor(const std::string& folder);
