#pragma once
// Every text the console prints outside the usage screen, as printf format
// strings. Users and scripts read these lines, so they never change wording.

// Option parsing.
inline constexpr const char *kMsgUnknownCommand = "Error: Unknown command %s\n";
inline constexpr const char *kMsgUncompletedCommand = "Error: Uncompleted command %s\n";
inline constexpr const char *kMsgOpenError = "Error: %s\n";
inline constexpr const char *kMsgPathNotFound = "Error: Path '%s' is not exist\n";
inline constexpr const char *kMsgImagePathTooLong = "Error: The image file name is longer than %d characters\n";
// A new image named like a raw or track-table container: vesk writes ISO images
// only, and a plain ISO under such a name would open as nothing, not even in vesk.
inline constexpr const char *kMsgContainerNotWritten =
    "Error: vesk does not write %s images; '%s' would be an ISO image under that name. "
    "Name the new image .iso\n";

// Saving at the end of the run.
inline constexpr const char *kMsgCreating = "Creating '%s':   0%%";
inline constexpr const char *kMsgSaving = "Saving '%s':   0%%";
// An engine error in quotes, after a save or an extraction.
inline constexpr const char *kMsgErrorQuoted = "error - '%s'";
// What went wrong, below such an error: one line of the engine's text.
inline constexpr const char *kMsgErrorDetail = "  %s\r\n";
// Extraction into a folder that is not there.
inline constexpr const char *kMsgNoTargetFolder = "Error: Folder '%s' does not exist\n";
// Entries of a damaged image that could not be read, so were not extracted.
inline constexpr const char *kMsgSkippedEntries = "Error: %u entries could not be read from the image:\r\n";
inline constexpr const char *kMsgSaveOk = "ok    ";

// Progress in place: four characters, rewritten after four backspaces.
inline constexpr const char *kMsgPercentFirst = "%3d%%";
inline constexpr const char *kMsgPercentNext = "\b\b\b\b%3d%%";
inline constexpr const char *kMsgPercentErase = "\b\b\b\b";
inline constexpr const char *kMsgCopyDone = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bOK               \n";

// Adding disk files.
inline constexpr const char *kMsgAdding = "Adding '%s': ";
inline constexpr const char *kMsgOverwriteQuery = "Query - '%s' has already been existed! do you want to overwrite it? "
                                                  "Yes(y)/No(n)/All Yes(a)/All No(o)/Quit(q):";
inline constexpr const char *kMsgAlreadyExists = "error - '%s' has already been existed!\n";
inline constexpr const char *kMsgErrorPrefix = "error - ";
// An entry of an added folder that was not added, with why; one line each.
inline constexpr const char *kMsgLeftOut = "  left out '%s': %s\r\n";
inline constexpr const char *kMsgMoreLeftOut = "  and %u more entries left out\r\n";

// Extracting, creating, deleting, hiding.
inline constexpr const char *kMsgExtracting = "extracting '%s': ";
inline constexpr const char *kMsgCreatingFolder = "creating folder '%s': ";
inline constexpr const char *kMsgCannotCreatePath = "Can't create path!\r\n";
inline constexpr const char *kMsgDeletingFolder = "Deleting folder '%s'\n";
inline constexpr const char *kMsgDeletingFile = "Deleting file '%s'\n";
inline constexpr const char *kMsgHiding = "Hiding '%s'\n";
inline constexpr const char *kMsgUnhiding = "Unhiding '%s'\n";
inline constexpr const char *kMsgOkLine = "ok\r\n";

// Settings.
inline constexpr const char *kMsgSetLabel = "Set Volume Label to '%s'\n";
inline constexpr const char *kMsgRemoveBoot = "Remove bootable information\n";
inline constexpr const char *kMsgSetBootFile = "Set bootable file '%s': ";
inline constexpr const char *kMsgBootFileMissing = "Can't open bootable image file.\n";
inline constexpr const char *kMsgBootFileTooLarge = "Bootable image file is too large to load.\n";
inline constexpr const char *kMsgBootError = "error - %s\n";
inline constexpr const char *kMsgBootOk = "ok\n";

// Drives and discs.
inline constexpr const char *kMsgDriveListHeading = "The following is all of the present CD/DVD drivers.\n";
inline constexpr const char *kMsgDriveRow = "[%d] %s\n";
inline constexpr const char *kMsgRecordableNote = "* Red is CD/DVD recordable driver.\n";
inline constexpr const char *kMsgChooseDrive = "Please choose CD/DVD drivers.\n";
inline constexpr const char *kMsgChooseKeys = "Press 1 - %d to select. or press 'a' to abort\n";
inline constexpr const char *kMsgNotRecordable = "\n\"%s\" is not recordable driver\n";
inline constexpr const char *kMsgNoDevice = "Failed to open device!";
inline constexpr const char *kMsgWaitErasable = "Waiting for CD-RW,DVD-RW or DVD+RW disc ";
inline constexpr const char *kMsgWaitWritable = "Waiting for CD-R/RW,DVD-R/RW,DVD+R/RW disc ";
inline constexpr const char *kMsgNonRecordableDrive = "- Detected Non-recordable driver.\n";
inline constexpr const char *kMsgNoDisc = "There is no disc in CD driver!";
inline constexpr const char *kMsgNoTrackInfo = "Can not read CD track information!";
inline constexpr const char *kMsgAudioCd = "It's Audio CD!";
inline constexpr const char *kMsgCannotCreateFile = "Failed to create file!";
// The image file could not take the copy (the disc itself read fine).
inline constexpr const char *kMsgWriteFailed = "Failed to write file!";
// Sectors of a data track that no retry could read; no image is left. The
// count and the sectors or runs of sectors, then the end of the line.
inline constexpr const char *kMsgUnreadableSectors = "Error: %llu sectors could not be read, no image was made: %s";
inline constexpr const char *kMsgUnreadableMore = " ...\n";
// Tracks of the disc an ISO image cannot hold (audio tracks, and data
// tracks behind the volume copied); the image keeps what it holds. The
// tracks are named run by run, runs joined by ", " and the last by " and ".
// -i makes ISO images only; the window's disc read makes the images that
// keep such tracks.
inline constexpr const char *kMsgTrackRun = "track %u (%s)";
inline constexpr const char *kMsgTracksRun = "tracks %u-%u (%s)";
inline constexpr const char *kMsgTrackNotInIso =
    "Error: %s is not in an ISO image; to keep it, read the disc into a BIN/CUE or NRG image with OrvekISO's "
    "Tools > Make ISO from CD/DVD-ROM\n";
inline constexpr const char *kMsgTracksNotInIso =
    "Error: %s are not in an ISO image; to keep them, read the disc into a BIN/CUE or NRG image with OrvekISO's "
    "Tools > Make ISO from CD/DVD-ROM\n";

// Erasing and burning.
inline constexpr const char *kMsgErasingNow = "Erasing now : ";
inline constexpr const char *kMsgEraseOk = "OK\n";
inline constexpr const char *kMsgEraseFailed = "failed\n";
inline constexpr const char *kMsgDiscNotBland = "The disc is not bland!\n";
inline constexpr const char *kMsgDiscNotBlank = "The disc is not blank!\n";
inline constexpr const char *kMsgForceErase = "The disc is not blank, Force to erase.\n";
inline constexpr const char *kMsgUnknownImage = "Unknown CD/DVD image file!\n";
inline constexpr const char *kMsgCannotBurnCue = "Can't burn CUE image file!\n";
// A track-table image holds raw CD sectors, which no DVD takes.
inline constexpr const char *kMsgTrackTableCdOnly = "A CCD, MDS or NRG image can be burnt onto a CD only!\n";
