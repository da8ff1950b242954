#pragma once
// The language object: a parsed language file held as a tree of sections and
// properties. Forms apply the section named like themselves when they are
// created; numbered messages are looked up in the "Strings" section with the
// English text as default.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class QObject;

// One "Name = value" entry. A section's value stays empty.
class OrvekMultiProperty {
public:
  using ValueType = std::variant<std::monostate, std::string, int32_t, double>;

  virtual ~OrvekMultiProperty() = default;
  // Sets the object's property of this name; false when it cannot be set.
  virtual bool Apply(QObject *object);
  // The value as text (an integer as its digits, an empty value as "").
  std::string ValueText() const;

  std::string Name;
  ValueType Value;
  uint8_t IsSection = 0;
};

// A section: its children in the order they first appeared.
class OrvekMultiObj : public OrvekMultiProperty {
public:
  OrvekMultiObj() { IsSection = 1; }
  bool Apply(QObject *object) override;
  // The first child of that name (exact case), or null.
  OrvekMultiProperty *FindChild(const std::string &name) const;
  void Clear() { Children.clear(); }

  std::vector<std::unique_ptr<OrvekMultiProperty>> Children;
};

// A section named "Columns": numbered sub-sections apply to the columns of a
// list or tree view.
class OrvekMultiColumns : public OrvekMultiObj {
public:
  bool Apply(QObject *object) override;
};

class OrvekMultiLanguage {
public:
  // Longest line a file may hold.
  static constexpr size_t kMaxLine = 4096;

  // Parses a whole text (CR or CR LF line ends). A failure leaves the object
  // empty, with ErrorCode and ErrorLine telling why.
  bool LoadLanguageText(const std::string &text);
  // One line against the stack of open sections (top at the back).
  bool ParseLanguageLine(const std::string &line, std::vector<OrvekMultiObj *> &stack);
  void Clear();
  // Applies the section named like the form; false when there is none.
  bool ApplyToForm(QObject *form);
  // The text of message id, or the default (empty when null).
  std::string LookupMessageText(const std::string &id, const char *english) const;
  // The value at a dotted path inside the section of a form ("fcLabel1.Caption"
  // in "ISOMakerForm"), or the default: for texts a form sets again itself
  // after the file was applied.
  std::string LookupFormText(const std::string &form, const std::string &path, const char *english) const;
  // The captions of a view's columns in the section of a form
  // ("VCDTrackList.Columns.N.Caption"), each its English default where the
  // file gives none: for the views a form makes after the file was applied.
  std::vector<std::string> LookupColumnCaptions(const std::string &form, const std::string &view,
                                                const std::vector<const char *> &english) const;

  OrvekMultiObj Root;
  OrvekMultiObj *Strings = nullptr;
  int ErrorCode = 0;
  int ErrorLine = 0;
};
