#pragma once

class TISOMakerForm;

// A save sorts the folders' children and places every entry on its worker
// while the window below may be repainted or asked for its rows: for as long
// as this lives the image's list neither paints nor reads the tree.
class ImageListHold {
public:
  explicit ImageListHold(TISOMakerForm *form);
  ~ImageListHold();
  ImageListHold(const ImageListHold &) = delete;
  ImageListHold &operator=(const ImageListHold &) = delete;

private:
  TISOMakerForm *form_;
};
