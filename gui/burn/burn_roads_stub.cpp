// Stand-ins for the burn routines of raw CD images, DVD media and
// multisession discs until they are built: each ends its run as a refused
// step.
#include "gui/burn/burn_thread.h"

void TBurnThread::BurnBinCueImage() { Result = kBurnFailed; }
void TBurnThread::BurnRawImage() { Result = kBurnFailed; }
void TBurnThread::BurnDVDPlusR() { Result = kBurnFailed; }
void TBurnThread::BurnDVDMinusR() { Result = kBurnFailed; }
void TBurnThread::BurnDVDMinusRW() { Result = kBurnFailed; }
void TBurnThread::BurnDVDPlusRW() { Result = kBurnFailed; }
void TBurnThread::ContinueMultisession() { Result = kBurnFailed; }
void TBurnThread::ContinueDVDMinusRW() { Result = kBurnFailed; }
void TBurnThread::ContinueDVDPlusRW() { Result = kBurnFailed; }
void TBurnThread::ContinueDVDPlusR() { Result = kBurnFailed; }
void TBurnThread::ContinueDVDMinusR() { Result = kBurnFailed; }
