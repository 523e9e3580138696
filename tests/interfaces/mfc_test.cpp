// Tests of the class-library stand-in: strings, resources, message boxes,
// collections and memory files.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "mfc/afx.h"

namespace {

TEST(Mfc, CStringFormatsAndSlices) {
  CString s;
  s.Format("%s-%04d-%.1f", "ab", 42, 1.25);
  // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; the tie goes to the even digit,
  // hence 1.2.
  EXPECT_EQ(s, "ab-0042-1.2");
  EXPECT_EQ(s.Left(2), "ab");
  EXPECT_EQ(s.Right(3), "1.2");
  EXPECT_EQ(s.Mid(3, 4), "0042");
  EXPECT_EQ(s.Mid(100), "");
  EXPECT_EQ(s.ReverseFind('-'), 7);
  EXPECT_EQ(CString("MoX").CompareNoCase("mox"), 0);
  char* buf = s.GetBuffer(8);
  buf[0] = 'x';
  buf[1] = '\0';
  // The buffer was changed behind the string's back, so ReleaseBuffer has to find the length again
  // from the zero at index 1.
  s.ReleaseBuffer();
  EXPECT_EQ(s, "x");
}

TEST(Mfc, LoadStringGoesThroughTheProviderChain) {
  // A provider returns false for an id it doesn't know. The handle is kept to take this one out
  // again, or it would go on answering in later tests.
  int h = mfc::AddStringProvider([](UINT id, std::string& t) {
    if (id != 77) return false;
    t = "seventy-seven";
    return true;
  });
  CString s;
  EXPECT_TRUE(s.LoadString(77));
  EXPECT_EQ(s, "seventy-seven");
  // A failed load also empties the string, which still held the text of id 77.
  EXPECT_FALSE(s.LoadString(78));
  EXPECT_TRUE(s.IsEmpty());
  mfc::RemoveStringProvider(h);
  EXPECT_FALSE(s.LoadString(77));
}

TEST(Mfc, MessageBoxesAreRecorded) {
  // The recorder has to exist before the boxes are raised; it keeps them in call order, so index 1
  // is the second.
  mfc::MessageRecorder rec;
  AfxMessageBox("hello", MB_OK);
  MessageBoxA(nullptr, "text", "caption", MB_ICONHAND);
  ASSERT_EQ(rec.messages().size(), 2u);
  EXPECT_EQ(rec.messages()[1].caption, "caption");
  EXPECT_EQ(rec.messages()[1].flags, MB_ICONHAND);
}

TEST(Mfc, ListPositionsWalkBothWays) {
  CPtrList list;
  int a = 1, b = 2, c = 3;
  list.AddTail(&b);
  list.AddHead(&a);
  POSITION pc = list.AddTail(&c);
  EXPECT_EQ(list.GetCount(), 3);
  POSITION pos = list.GetHeadPosition();
  // GetNext returns the item at pos and then advances pos, which becomes null after the last item.
  EXPECT_EQ(list.GetNext(pos), &a);
  EXPECT_EQ(list.GetNext(pos), &b);
  EXPECT_EQ(list.GetNext(pos), &c);
  EXPECT_EQ(pos, nullptr);
  EXPECT_EQ(CPtrList::PrevOf(pc), list.Find(&b));
  // Removing b joins its neighbours, and pc, taken before the removal, still names the node of c.
  list.RemoveAt(list.Find(&b));
  EXPECT_EQ(CPtrList::NextOf(list.GetHeadPosition()), pc);
  EXPECT_THROW(list.GetAt(nullptr), std::out_of_range);
}

TEST(Mfc, ArraysRefuseIndexesOutOfRange) {
  CDWordArray a;
  a.Add(5);
  // Setting index 3 of a one-element array grows it to four, so 4 is the first index refused.
  a.SetAtGrow(3, 9);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a[3], 9u);
  EXPECT_THROW(a.GetAt(4), std::out_of_range);
  CStringArray s;
  s.Add("x");
  EXPECT_EQ(s[0], "x");
}

TEST(Mfc, MemFileDetachesItsBuffer) {
  CMemFile f(16);
  f.Write("abc", 3);
  EXPECT_EQ(f.GetLength(), 3u);
  f.Seek(1, CFile::begin);
  char c = 0;
  EXPECT_EQ(f.Read(&c, 1), 1u);
  EXPECT_EQ(c, 'b');
  // The read left the position at 2, so five back would be -3, before the start.
  EXPECT_THROW(f.Seek(-5, CFile::current), CFileException);
  // Detach hands the buffer to the caller, who releases it with std::free, and leaves the file
  // empty.
  BYTE* buf = f.Detach();
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(buf[2], 'c');
  std::free(buf);
  EXPECT_EQ(f.GetLength(), 0u);
}

// A field filled in later is overwritten in place only when all its bytes
// lie inside the file: the file neither grows nor moves its position.
TEST(Mfc, MemFileOverwritesOnlyInsideItsBytes) {
  struct Case {
    std::uint64_t at;
    UINT count;
    bool taken;
    const char* after;
  };
  // The file has 6 bytes: 2 at 4 end exactly there and are taken, 2 at 5 would reach 7. No bytes
  // at 6 is allowed, at 7 not. In the last case the offset plus 2 wraps round to 1, so a check on
  // the plain sum would wrongly pass.
  const Case cases[] = {
      {0, 2, true, "XYcdef"},        {4, 2, true, "abcdXY"},  {6, 0, true, "abcdef"},
      {5, 2, false, "abcdef"},       {6, 1, false, "abcdef"}, {7, 0, false, "abcdef"},
      {~std::uint64_t{0}, 2, false, "abcdef"},
  };
  for (const Case& c : cases) {
    CMemFile f(16);
    f.Write("abcdef", 6);
    f.Seek(3, CFile::begin);
    EXPECT_EQ(f.OverwriteAt(c.at, "XY", c.count), c.taken) << c.at << "+" << c.count;
    EXPECT_EQ(std::string(f.Data().begin(), f.Data().end()), c.after) << c.at << "+" << c.count;
    EXPECT_EQ(f.GetPosition(), 3u);
  }
}

TEST(Mfc, FileOpenReportsTheCause) {
  CFile f;
  CFileException e;
  // Open reports failure by its result and fills in e, whereas Remove has no such argument and
  // throws.
  EXPECT_FALSE(f.Open("/nonexistent/dir/file", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_THROW(CFile::Remove("/nonexistent/dir/file"), CFileException);
}

}  // namespace
