#pragma once
// The commands that change or read the image's tree. Each works on the
// direct entries of one folder (folders are added, extracted and deleted
// whole), reports on the console and records failures in ConsoleError; none
// stops the option parser.
#include <string>
#include <vector>

class OrvekISONodeObject;
class OrvekISONodeTree;

// -a: adds a disk file or folder, or every match of a wildcard path, to
// folder, asking before an entry of the same name is replaced.
void AddDiskFiles(const char *path, OrvekISONodeTree *folder);
// -x: extracts every entry of folder that matches pattern (all for an empty
// one) into the disk folder, folders with everything below them.
void ExtractMatching(const char *target, const char *pattern, OrvekISONodeTree *folder);
// Prints an engine error text below an error line, one indented line each.
void PrintErrorDetails(const std::string &text);
// Prints the error line of a failed engine call, "error - '...'", and the
// engine's text below it. Where the code says no more than that the action
// failed, the text's first line (what really went wrong) is the error line.
void PrintEngineError(int code, const std::string &text);
// -c: makes the folders of a path below folder, those missing only.
void CreateFolderPath(const char *path, OrvekISONodeTree *folder);
// -d: removes every entry of folder that matches pattern.
void DeleteMatching(const char *pattern, OrvekISONodeTree *folder);
// -h+ and -h-: sets (hide 1) or clears the hidden attribute of every entry
// of folder that matches pattern; the contents of folders stay as they are.
void SetHidden(const char *pattern, OrvekISONodeTree *folder, int hide);

// The entries of folder, in list order, whose names match pattern. An empty
// pattern matches all, and so does "*.*" when starDotStarIsAll is set (the
// deleting and hiding commands); otherwise "*.*" wants a '.' in the name.
std::vector<OrvekISONodeObject *> MatchingEntries(OrvekISONodeTree *folder, const char *pattern, bool starDotStarIsAll);
