// Saving and laying out a DVD-Video image: the plan is made from the IFO
// headers, then the engine's writer runs with a callback of ours in front of
// the client's. It reserves the planned places when the writer asks for
// fixed areas and hands each planned file its place; every other question
// and report goes on to the client.
#include "Torvekcdmemmgr.h"
#include "Torvekdvdimager.h"
#include "Torvekoutputcontrol.h"
#include "image_node.h"
#include "platform/sector_geometry.h"

namespace {

struct DvdRun {
  TOrvekDVDControl *Image;
  SaveCallback Client;
  uintptr_t User;
  bool ClientTakesPart = false; // the client answered SAVE_HANDLED to SAVE_RESERVE_FIXED
};

int PassOn(const DvdRun &run, void *control, int code, uintptr_t a, uintptr_t b) {
  return run.Client ? run.Client(control, run.User, code, a, b) : 0;
}

// Reserves every planned row exactly at its start; a row that cannot be
// had keeps a null extent and its file goes to the normal placement.
template <typename Reserve> void ReservePlan(_Array<_OBJ_FIX_BLOCK> &plan, Reserve reserve) {
  for (int i = 0; i < plan.GetCount(); ++i) {
    _OBJ_FIX_BLOCK &row = plan[i];
    row.Extent = reserve(row.Start, row.Count);
  }
}

int PlaceFile(DvdRun &run, void *control, uintptr_t a, uintptr_t b) {
  auto *node = reinterpret_cast<OrvekISONodeObject *>(a);
  auto *question = reinterpret_cast<_FILE_PLACEMENT *>(b);
  if (node && !node->IsFolder()) {
    const uint32_t sectors = uint32_t((uint64_t(question->Size) + kSectorBytes - 1) / kSectorBytes);
    _Array<_OBJ_FIX_BLOCK> &plan = run.Image->FixBlocks;
    for (int i = 0; i < plan.GetCount(); ++i) {
      const _OBJ_FIX_BLOCK &row = plan[i];
      if (row.Node != node)
        continue;
      if (row.Extent && row.Count >= sectors) {
        question->Extent = row.Extent;
        question->StartSector = row.Start;
        return SAVE_HANDLED;
      }
      break;
    }
  }
  return run.ClientTakesPart ? PassOn(run, control, SAVE_PLACE_FILE, a, b) : 1;
}

template <typename Reserve>
int Answer(DvdRun &run, void *control, int code, uintptr_t a, uintptr_t b, Reserve reserve) {
  switch (code) {
  case SAVE_RESERVE_FIXED:
    run.ClientTakesPart = PassOn(run, control, code, a, b) == SAVE_HANDLED;
    ReservePlan(run.Image->FixBlocks, reserve);
    return SAVE_HANDLED;
  case SAVE_PLACE_FILE: return PlaceFile(run, control, a, b);
  case SAVE_LAYOUT_END: return run.ClientTakesPart ? PassOn(run, control, code, a, b) : 0;
  default: return PassOn(run, control, code, a, b);
  }
}

int DVDSaveCallback(void *control, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  auto &run = *reinterpret_cast<DvdRun *>(user);
  OrvekISOMemMgr *allocator = static_cast<OrvekOuputControl *>(control)->RunAllocator();
  return Answer(run, control, code, a, b, [allocator](uint32_t start, uint32_t count) -> void * {
    _SECTOR_EXTENT *extent = nullptr;
    return allocator->AllocateAt(&extent, start, count, true) == 0 ? extent : nullptr;
  });
}

int DVDLayoutCallback(void *control, uintptr_t user, int code, uintptr_t a, uintptr_t b) {
  auto &run = *reinterpret_cast<DvdRun *>(user);
  OrvekCDMemMgr *disc = static_cast<OrvekCDOuputControl *>(control)->Disc;
  return Answer(run, control, code, a, b, [disc](uint32_t start, uint32_t count) -> void * {
    _CD_SECTOR_EXTENT *extent = nullptr;
    return disc->AllocateAt(&extent, start, count, true) == 0 ? extent : nullptr;
  });
}

} // namespace

TOrvekDVDControl::~TOrvekDVDControl() { FixBlocks.Clear(); }

void TOrvekDVDControl::ForgetReservations() {
  for (int i = 0; i < FixBlocks.GetCount(); ++i)
    FixBlocks[i].Extent = nullptr;
}

int TOrvekDVDControl::SaveAs(const char *path, SaveCallback callback, uintptr_t user) {
  if (const int planned = PlanFixedBlocks(); planned != 0)
    return planned;
  DvdRun run{this, callback, user};
  const int result = OrvekISOControl::SaveAs(path, DVDSaveCallback, reinterpret_cast<uintptr_t>(&run));
  ForgetReservations();
  return result;
}

int TOrvekDVDControl::SaveInPlace(SaveCallback, uintptr_t) { return ISO_ERR_FAILED; }

int TOrvekDVDControl::WriteDiscLayout(OrvekCDMemMgr *disc, SaveCallback callback, uintptr_t user) {
  // The tree is looked for without reading it: the plan reads the IFOs,
  // and names one that fails to read.
  if (!ManagerIfo())
    return ISO_ERR_DVD_MISSING;
  if (disc && disc->GetFirstSector() != 0)
    return ISO_ERR_DVD_MULTISESSION;
  if (const int planned = PlanFixedBlocks(); planned != 0)
    return planned;
  DvdRun run{this, callback, user};
  const int result = OrvekISOControl::WriteDiscLayout(disc, DVDLayoutCallback, reinterpret_cast<uintptr_t>(&run));
  ForgetReservations();
  return result;
}
