#pragma once
// The pictures of a view (the class library's image list): icons by index,
// and the two derived pictures the views draw: a system object's overlay
// and a hidden item's lightened look.
#include <QIcon>
#include <QImage>
#include <vector>

class ImageList {
public:
  // Appends an icon; returns its index.
  int Add(const QIcon &icon);
  // Takes the picture at index out. The last one is dropped; one inside
  // becomes empty, so the indices rows already hold stay right.
  void Delete(int index);
  void Clear() { icons_.clear(); }
  int Count() const { return int(icons_.size()); }
  // The icon at index; an empty icon for an index outside the list.
  QIcon At(int index) const;

private:
  std::vector<QIcon> icons_;
};

// Pixel size of the pictures of both views.
inline constexpr int kIconSize = 16;

// Every pixel that is not pure white (and not transparent) becomes
// c x (100 - p) / 100 + p x 255 / 100 per colour channel; p above 99 is
// taken as 100 and p = 0 leaves the picture.
QImage LightenImage(const QImage &source, int percent);
// The system-object mark drawn over the picture (its non-white pixels).
QImage OverlayImage(const QImage &source);

// The derived picture of source's picture at index added to target; with
// deleteSource the source picture is taken out first (so a row's own picture
// is replaced in place). Returns the new index, -1 when index is not valid.
int AddLightenedIcon(ImageList &source, int index, bool deleteSource, int percent, ImageList &target);
int AddOverlayIcon(ImageList &source, int index, bool deleteSource, ImageList &target);
