/*
 * Keeps a view's icons in a list addressed by index and makes two derived 16-pixel pictures from
 * them: a lightened copy, and one with the shield mark painted in its lower left. The Add
 * functions render the source icon to an ARGB32 image, derive the new picture, take the source out
 * if asked, then append the result to the target list.
 */
#include "gui/vcl/image_list.h"

#include <QPainter>

namespace {

// The mark of a system object: a small dark-blue shield in the lower left,
// with a white outline so it reads on any picture.
QImage SystemMark() {
  // Filled white first because OverlayImage copies only non-white pixels, so the background is
  // left out and just the shield lands on a picture.
  QImage mark(kIconSize, kIconSize, QImage::Format_ARGB32);
  mark.fill(Qt::white);
  QPainter painter(&mark);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QPoint shield[] = {{0, 8}, {7, 8}, {7, 12}, {4, 15}, {3, 15}, {0, 12}};
  painter.setPen(QColor(0x10, 0x30, 0x90));
  painter.setBrush(QColor(0x20, 0x50, 0xC0));
  painter.drawPolygon(shield, 6);
  return mark;
}

QImage ToImage(const QIcon &icon) {
  // Renders the icon at 16 by 16 in ARGB32, the layout LightenImage and OverlayImage read as QRgb
  // lines.
  return icon.pixmap(kIconSize, kIconSize).toImage().convertToFormat(QImage::Format_ARGB32);
}

int AddDerived(ImageList &source, int index, bool deleteSource, ImageList &target,
               QImage (*derive)(const QImage &, int), int percent) {
  if (index < 0 || index >= source.Count())
    return -1;
  // The picture is taken before Delete, which may empty or pop that entry. With source and target
  // the same list and index the last, Delete pops it and Add returns the same index (Count 5,
  // index 4: pop to 4, Add gives 4); an inner index is left empty and the new picture goes to the
  // end.
  QImage derived = derive(ToImage(source.At(index)), percent);
  if (deleteSource)
    source.Delete(index);
  return target.Add(QIcon(QPixmap::fromImage(derived)));
}

// Fits OverlayImage to the derive signature; the percent is ignored.
QImage Overlay(const QImage &image, int) { return OverlayImage(image); }

} // namespace

int ImageList::Add(const QIcon &icon) {
  icons_.push_back(icon);
  return int(icons_.size()) - 1;
}

void ImageList::Delete(int index) {
  if (index < 0 || index >= Count())
    return;
  if (index == Count() - 1)
    icons_.pop_back();
  else
    icons_[size_t(index)] = QIcon();
}

QIcon ImageList::At(int index) const {
  if (index < 0 || index >= Count())
    return {};
  return icons_[size_t(index)];
}

QImage LightenImage(const QImage &source, int percent) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  if (percent <= 0)
    return image;
  const int p = percent > 99 ? 100 : percent;
  for (int y = 0; y < image.height(); ++y) {
    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = line[x];
      if ((pixel & 0xFFFFFF) == 0xFFFFFF || qAlpha(pixel) == 0)
        continue;
      // With p 50, a channel of 0 becomes 0 + 127 = 127 and one of 200 becomes 100 + 127 = 227;
      // integer division truncates.
      auto channel = [p](int c) { return c * (100 - p) / 100 + p * 255 / 100; };
      line[x] = qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), qAlpha(pixel));
    }
  }
  return image;
}

QImage OverlayImage(const QImage &source) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  // Built once, on the first call.
  static const QImage mark = SystemMark();
  for (int y = 0; y < image.height() && y < mark.height(); ++y)
    for (int x = 0; x < image.width() && x < mark.width(); ++x) {
      const QRgb pixel = mark.pixel(x, y);
      if ((pixel & 0xFFFFFF) != 0xFFFFFF)
        image.setPixel(x, y, pixel | 0xFF000000);
    }
  return image;
}

int AddLightenedIcon(ImageList &source, int index, bool deleteSource, int percent, ImageList &target) {
  return AddDerived(source, index, deleteSource, target, LightenImage, percent);
}

int AddOverlayIcon(ImageList &source, int index, bool deleteSource, ImageList &target) {
  return AddDerived(source, index, deleteSource, target, Overlay, 0);
}
