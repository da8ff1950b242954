#pragma once
// The filter of the dialogs that choose an image to open (the main window's
// Open and converters, the boot wizard's image source), in the class
// library's "text|patterns|..." form.

inline constexpr const char kOpenImageFilter[] =
    "All CD/DVD image files(*.iso;*.bin;*.cue;*.nrg;*.mds;*.mdf;*.ccd;*.img;*.cif)|"
    "*.iso;*.bin;*.cue;*.nrg;*.mds;*.mdf;*.ccd;*.img;*.cif|"
    "ISO image files(*.iso)|*.iso|BIN/CUE image files(*.bin;*.cue)|*.bin;*.cue|"
    "NRG image files(*.nrg)|*.nrg|MDS/MDF image files(*.mds)|*.mds|CCD image files(*.ccd)|*.ccd|"
    "VCD/SVCD image files(*.cue)|*.cue|Audio CD Image(*.cue)|*.cue|"
    "Disk image files(*.img;*.ima;*.vfd)|*.img;*.ima;*.vfd|All Files(*.*)|*.*";
