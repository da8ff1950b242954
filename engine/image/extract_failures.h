#pragma once
// The failures of one run of extractions (a folder's entries, the items a
// user chose): an entry that fails (an unsafe name, a read error) does not
// keep the others from being extracted. The first failure is the run's
// result, and the text names every failed entry and why, one a line.
#include <string>

class OrvekISONodeObject;

class ExtractFailures {
public:
  // Notes the result of extracting entry; its image's LastErrorText, when
  // set, says why it failed. False when the run must end here: after a full
  // disk nothing else could be written either.
  bool Note(const OrvekISONodeObject *entry, int result);
  // 0 when every entry went, else the first failure's code.
  int Result() const { return result_; }
  const std::string &Text() const { return text_; }

private:
  int result_ = 0;
  std::string text_;
};
