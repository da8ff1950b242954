/*
 * Tests the growable array template, which grows by whole steps and only when full; a step of zero
 * or less makes it grow one slot at a time. The edit cases show how Insert and RemoveAt treat
 * indices out of range, and the Clear tests show that Clear frees storage but keeps the step.
 * Assignment copies elements while the target keeps its own step. Reference-counted buffers as
 * elements show that growth, shifting, removal, copying and ConstructRange each take or drop a
 * share exactly once. Nested arrays and long strings show non-trivial elements being moved,
 * constructed and destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer_ptr.h"
#include "growable_array.h"

namespace {

// Reads the elements through begin and end into a vector, so gtest can compare and print them.
std::vector<int> Contents(const _Array<int> &array) { return std::vector<int>(array.begin(), array.end()); }

// Builds an array with the given step and adds the values in order; the default step matches the
// array's own default of 512.
_Array<int> Filled(std::initializer_list<int> values, int step = 512) {
  _Array<int> array(step);
  for (int v : values)
    array.Add(v);
  return array;
}

struct GrowthCase {
  int step;
  int adds;
  int capacity;
};

class ArrayGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(ArrayGrowth, GrowsByTheStepOnlyWhenFull) {
  const GrowthCase c = GetParam();
  _Array<int> array(c.step);
  for (int k = 0; k < c.adds; ++k)
    EXPECT_EQ(array.Add(k * 7), k);
  EXPECT_EQ(array.GetCapacity(), c.capacity);
  for (int k = 0; k < c.adds; ++k)
    EXPECT_EQ(array[k], k * 7);
}

// Worked cases: steps 0 and -4 grow one slot at a time, so capacity equals the number of adds.
// Step 3 is full after three adds, and the fourth add grows it to 6. Step 512 needs a second step
// for its 513th element, giving 1024. With no adds, nothing is allocated and capacity stays 0.
INSTANTIATE_TEST_SUITE_P(Steps, ArrayGrowth,
                         testing::Values(GrowthCase{0, 1, 1}, GrowthCase{0, 3, 3}, GrowthCase{-4, 2, 2},
                                         GrowthCase{3, 3, 3}, GrowthCase{3, 4, 6}, GrowthCase{512, 513, 1024},
                                         GrowthCase{512, 0, 0}),
                         [](const auto &info) {
                           const int step = info.param.step;
                           return (step < 0 ? "StepMinus" + std::to_string(-step) : "Step" + std::to_string(step)) +
                                  "Adds" + std::to_string(info.param.adds);
                         });

TEST(Array, DefaultStepIs512) { EXPECT_EQ(_Array<int>().GetGrowthStep(), 512); }

TEST(Array, ClearFreesStorageAndKeepsStep) {
  _Array<int> never(4);
  never.Clear();
  EXPECT_EQ(never.GetCapacity(), 0);
  EXPECT_EQ(never.GetCount(), 0);

  _Array<int> array = Filled({1, 2, 3}, 4);
  array.Clear();
  EXPECT_EQ(array.GetCount(), 0);
  EXPECT_EQ(array.GetCapacity(), 0);
  // After Clear, the next Add allocates one step again, here 4.
  EXPECT_EQ(array.Add(9), 0);
  EXPECT_EQ(array.GetCapacity(), 4);
}

struct EditCase {
  const char *name;
  void (*edit)(_Array<int> &);
  std::vector<int> expected;
};

class ArrayEdit : public testing::TestWithParam<EditCase> {};

TEST_P(ArrayEdit, FromTenTwenty) {
  _Array<int> array = Filled({10, 20}, 1);
  GetParam().edit(array);
  EXPECT_EQ(Contents(array), GetParam().expected);
}

// Every case starts from a step of 1, so the array is full and any insert must grow. Insert treats
// an index past the count or a negative index as an append. RemoveAt ignores indices outside 0 to
// count minus 1. In AddOwnElementWhileGrowing, Add gets a reference into the very storage that
// growth replaces, and 10 must still be appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrayEdit,
    testing::Values(EditCase{"InsertPastCountAppends", [](_Array<int> &a) { a.Insert(5, 30); }, {10, 20, 30}},
                    EditCase{"InsertAtCountAppends", [](_Array<int> &a) { a.Insert(2, 30); }, {10, 20, 30}},
                    EditCase{"NegativeInsertAppends", [](_Array<int> &a) { a.Insert(-1, 30); }, {10, 20, 30}},
                    EditCase{"InsertAtFront", [](_Array<int> &a) { a.Insert(0, 5); }, {5, 10, 20}},
                    EditCase{"InsertInMiddle", [](_Array<int> &a) { a.Insert(1, 15); }, {10, 15, 20}},
                    EditCase{"RemoveNegative", [](_Array<int> &a) { a.RemoveAt(-1); }, {10, 20}},
                    EditCase{"RemoveAtCount", [](_Array<int> &a) { a.RemoveAt(2); }, {10, 20}},
                    EditCase{"RemoveLast", [](_Array<int> &a) { a.RemoveAt(1); }, {10}},
                    EditCase{"RemoveFirst", [](_Array<int> &a) { a.RemoveAt(0); }, {20}},
                    EditCase{"SelfAssignKeeps",
                             [](_Array<int> &a) {
                               _Array<int> &same = a;
                               // Assigning an array to itself must keep its contents rather than
                               // free them before copying.
                               a = same;
                             },
                             {10, 20}},
                    EditCase{"AddOwnElementWhileGrowing", [](_Array<int> &a) { a.Add(a[0]); }, {10, 20, 10}}),
    [](const testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

TEST(Array, RemoveAtOnEmptyArrayChangesNothing) {
  _Array<int> array;
  array.RemoveAt(0);
  EXPECT_EQ(array.GetCount(), 0);
}

TEST(Array, AssignmentCopiesAndKeepsOwnStep) {
  _Array<int> source = Filled({1, 2, 3}, 2);
  _Array<int> target = Filled({9}, 5);
  // The target takes the source's elements but keeps its own step of 5, and the source is left as
  // it was.
  target = source;
  EXPECT_EQ(Contents(target), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(target.GetGrowthStep(), 5);
  EXPECT_EQ(Contents(source), (std::vector<int>{1, 2, 3}));
}

// Each share an array holds counts once: growth, shifts and removal neither
// add nor drop shares behind the owner's back (ASan reports any leak).
TEST(ArrayOfBuffers, SharesSurviveGrowthShiftsAndRemoval) {
  std::vector<_bufferPtr<char>> held;
  _Array<_bufferPtr<char>> array(2);
  for (int k = 0; k < 5; ++k) {
    held.emplace_back(16);
    array.Insert(0, held.back()); // every insert shifts, every second one grows
  }
  for (int k = 0; k < 5; ++k) {
    // Each buffer has two shares, the vector's and the array's. Inserting at the front reverses
    // the order, so held[k] sits at index 4 - k.
    EXPECT_EQ(held[k].GetRefCount(), 2);
    EXPECT_EQ(array[4 - k].GetData(), held[k].GetData());
  }

  // The array holds held[4], held[3], held[2], held[1], held[0], so index 2 is held[2]. Removing
  // it drops only that one share, and held[1] shifts down into index 2.
  array.RemoveAt(2);
  EXPECT_EQ(held[2].GetRefCount(), 1);
  EXPECT_EQ(array.GetCount(), 4);
  EXPECT_EQ(array[2].GetData(), held[1].GetData());
  for (int k : {0, 1, 3, 4})
    EXPECT_EQ(held[k].GetRefCount(), 2);

  _Array<_bufferPtr<char>> copy;
  copy = array;
  // Copying adds one share per element, so 3 for held[0].
  EXPECT_EQ(held[0].GetRefCount(), 3);

  array.Clear();
  copy.Clear();
  for (const auto &buffer : held)
    EXPECT_EQ(buffer.GetRefCount(), 1);
}

TEST(ArrayOfBuffers, ArrayKeepsBufferAfterOtherHoldersLetGo) {
  _Array<_bufferPtr<char>> array(1);
  {
    _bufferPtr<char> text;
    text.Assign("kept");
    array.Add(text);
  }
  EXPECT_STREQ(array[0].GetData(), "kept");
  EXPECT_EQ(array[0].GetRefCount(), 1);
}

TEST(ArrayOfBuffers, ConstructRangeRenewsLiveSlotsOnly) {
  _bufferPtr<char> text(8);
  _Array<_bufferPtr<char>> array(4);
  array.Add(text);
  array.ConstructRange(2, 3); // passes the capacity: nothing
  EXPECT_EQ(text.GetRefCount(), 2);
  // Slot 0 lies within capacity 4, so it is constructed anew. Its old share of text is dropped,
  // and it becomes a default buffer whose size is 1024, while the count stays 1.
  array.ConstructRange(0, 4);
  EXPECT_EQ(text.GetRefCount(), 1);
  EXPECT_EQ(array[0].GetSize(), 1024);
  EXPECT_EQ(array.GetCount(), 1);
}

TEST(ArrayOfArrays, NestedArraysMoveIntactWhenTheOuterGrows) {
  _Array<_Array<int>> outer(1);
  for (int k = 0; k < 4; ++k) {
    outer.Add(_Array<int>(3));
    outer[k].Add(k);
    outer[k].Add(k * 10);
  }
  // With an outer step of 1, this insert grows the outer array and shifts four nested arrays. Each
  // must arrive with its contents and its own step of 3.
  outer.Insert(1, Filled({99}));
  ASSERT_EQ(outer.GetCount(), 5);
  EXPECT_EQ(Contents(outer[1]), (std::vector<int>{99}));
  EXPECT_EQ(Contents(outer[4]), (std::vector<int>{3, 30}));
  EXPECT_EQ(outer[4].GetGrowthStep(), 3);
}

TEST(ArrayOfStrings, NonTrivialElementsAreConstructedAndDestroyed) {
  const std::string longText(100, 'x'); // beyond the small-string buffer
  _Array<std::string> array(1);
  for (int k = 0; k < 6; ++k)
    array.Insert(k / 2, longText + std::to_string(k));
  array.RemoveAt(0);
  array.RemoveAt(array.GetCount() - 1);
  std::vector<std::string> got(array.begin(), array.end());
  EXPECT_EQ(got, (std::vector<std::string>{longText + "3", longText + "5", longText + "4", longText + "2"}));
  // Copy construction must build each string anew, since the elements are not trivially copyable.
  _Array<std::string> copy(array);
  EXPECT_EQ(copy[3], longText + "2");
}

} // namespace
