// Which names a batch takes, and the rule that keeps a member's outputs inside the folder.

#include "batch/member_names.h"

#include <gtest/gtest.h>

namespace {

using tapestra::batch::isPackName;
using tapestra::batch::NameFilter;
using tapestra::batch::safeMemberPath;

TEST(MemberNames, PathsAreMadeRelativeOrRefused) {
  struct Case {
    const char* name;
    const char* path;  // nullptr: refused
  };
  // A backslash separates like a slash, and empty or "." parts drop out, so "./sub//x.ans" and
  // "sub\\x.ans" both give "sub/x.ans". A ".." part refuses the name even where it would not climb
  // out, as in "sub/..".
  const Case cases[] = {
      {"ART.ANS", "ART.ANS"},
      {"sub/x.ans", "sub/x.ans"},
      {"./sub//x.ans", "sub/x.ans"},
      {"sub\\x.ans", "sub/x.ans"},
      {"a/.../x.ans", "a/.../x.ans"},  // three dots are a name
      {"x..ans", "x..ans"},
      {"../../x.ans", nullptr},
      {"sub/../../y.ans", nullptr},
      {"sub/..", nullptr},
      {"..\\x.ans", nullptr},
      {"/etc/x.ans", nullptr},
      {"\\x.ans", nullptr},
      {"C:x.ans", nullptr},
      {"c:/x.ans", nullptr},
      {"", nullptr},
      {"./", nullptr},
  };
  for (const Case& c : cases) {
    const auto r = safeMemberPath(c.name);
    // Exactly one of path and refusal is filled, so no result carries both a path and a reason
    // against it.
    if (c.path) {
      EXPECT_EQ(r.path, c.path) << c.name;
      EXPECT_EQ(r.refusal, "") << c.name;
    } else {
      EXPECT_EQ(r.path, "") << c.name;
      EXPECT_NE(r.refusal, "") << c.name;
    }
  }
}

TEST(MemberNames, ArtAndPacksByName) {
  const NameFilter plain;
  for (const char* art : {"a.ans", "A.ANS", "x/y.Asc", "FILE_ID.DIZ", "g.nfo", "i.ice", "d.DRK",
                          "s.BIN", "x.xb", "a.Adf", "i.IDF", "p.pcb", "t.TND", "v.avt"})
    EXPECT_TRUE(plain.isArt(art)) << art;
  // Only the ending of the last path part counts: "a.ans.gz" ends in .gz, and the dot of
  // "dir.ans/readme" belongs to its folder.
  for (const char* other : {"a.txt", "ans", "a.ans.gz", "dir.ans/readme", "a.zip", ".ans.x"})
    EXPECT_FALSE(plain.isArt(other)) << other;
  // "README*" takes "sub/README.1st", so a glob is held against the name without its folders.
  const NameFilter extra({"*.dat", "README*"});
  EXPECT_TRUE(extra.isArt("sub/x.dat"));
  EXPECT_TRUE(extra.isArt("sub/README.1st"));
  EXPECT_FALSE(extra.isArt("sub/x.DAT"));  // globs match as written
  for (const char* p : {"a.zip", "A.ZIP", "b.lzh", "c.arj", "d.rar", "e.7z", "f.tar", "g.LHA"})
    EXPECT_TRUE(isPackName(p)) << p;
  // A pack needs the dot before its ending, and a path into a pack is not itself one.
  EXPECT_FALSE(isPackName("zip"));
  EXPECT_FALSE(isPackName("a.zip/x.ans"));
}

}  // namespace
