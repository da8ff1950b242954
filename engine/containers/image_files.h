#pragma once
// The files an opened image consists of, for whoever must not write over
// them while the image is open (a conversion's or a disc read's output).
#include <string>
#include <vector>

class OrvekFile;
class OrvekRAWFile;

// The image file at imagePath and the files its reader takes sectors from
// beside it: a CUE sheet's data file, the data file of a CCD or MDS image,
// and a CCD image's subchannel file (.sub), which belongs to the image
// though the reader does not read it. Nothing for a disc in a drive.
std::vector<std::string> FilesOfOpenImage(const std::string &imagePath, const OrvekFile *reader);
// The same when the reader's sector server was handed on to server (the
// audio CD model keeps it in place of the reader).
std::vector<std::string> FilesOfOpenImage(const std::string &imagePath, const OrvekFile *reader,
                                          const OrvekRAWFile *server);
// True when path names one of files: the same file by any of its names (a
// link, another spelling), or the same path where no file is yet (a CCD
// image's .sub that was never made is still the image's).
bool IsOneOfFiles(const std::string &path, const std::vector<std::string> &files);
