// The LIST MENU: summaries of the data files of a directory and of the arrays.
#include <gtest/gtest.h>

#include <algorithm>

#include "files/list_menu.h"
#include "platform/errors.h"
#include "rigs/datafile_support.h"

namespace tavi {
namespace {

size_t rowsStartingWith(const std::vector<std::string>& rows, const std::string& start) {
  return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(start, 0) == 0; }));
}

std::vector<std::string> rowsStarting(const std::vector<std::string>& rows, const std::string& start) {
  std::vector<std::string> out;
  for (const std::string& r : rows)
    if (r.rfind(start, 0) == 0) out.push_back(r);
  return out;
}

TEST(DataFileListDisk, ThreeSummariesToAScreen) {
  // Six files: two pauses, each after three summaries in name order.
  FilesFixture f("wait Hit ENTER to continue\ndump\nline\nwait Hit ENTER to continue\ndump\nline\n");
  // Host names in any case are listed as the directory listing names them, in capitals.
  for (const char* name : {"F.FLS", "e.fls", "D.FLS", "C.FLS", "b.Fls", "A.FLS"}) f.putFixture("PLAIN.FLS", name);
  f.putFixture("PLAIN.FLS", "NOTDATA.ASC");
  listDiskFiles(f.ws, f.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(rowsStarting(dumps[0], "Filename = "),
            (std::vector<std::string>{"Filename = B:\\A.FLS", "Filename = B:\\B.FLS", "Filename = B:\\C.FLS"}));
  EXPECT_EQ(rowsStarting(dumps[1], "Filename = "),
            (std::vector<std::string>{"Filename = B:\\D.FLS", "Filename = B:\\E.FLS", "Filename = B:\\F.FLS"}));
  // The listing reads and writes nothing in the directory, nor where the program runs.
  EXPECT_EQ(f.hostFiles(), (std::vector<std::string>{"A.FLS", "C.FLS", "D.FLS", "F.FLS", "NOTDATA.ASC", "b.Fls", "e.fls"}));
  EXPECT_FALSE(std::filesystem::exists("TEMPFILE"));
}

TEST(DataFileListDisk, FiveFilesPauseAfterThreeAndAfterTheLastTwo) {
  // The last two wait at a pause of their own, and the listing ends: the script has no key for more.
  FilesFixture f("wait Hit ENTER to continue\nline\nwait Hit ENTER to continue\ndump\nline\n");
  for (const char* name : {"A.FLS", "B.FLS", "C.FLS", "D.FLS", "E.FLS"}) f.putFixture("PLAIN.FLS", name);
  listDiskFiles(f.ws, f.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(rowsStarting(dumps[0], "Filename = "),
            (std::vector<std::string>{"Filename = B:\\D.FLS", "Filename = B:\\E.FLS"}));
}

TEST(DataFileListDisk, AnswerAtThePauseEndsTheListing) {
  FilesFixture f("wait Hit ENTER to continue\nline stop\n");
  for (const char* name : {"A.FLS", "B.FLS", "C.FLS", "D.FLS", "E.FLS", "F.FLS", "G.FLS"}) f.putFixture("PLAIN.FLS", name);
  listDiskFiles(f.ws, f.p());  // a second pause would end the script
}

TEST(DataFileListDisk, SummaryOfEachType) {
  FilesFixture f("wait Hit ENTER to continue\ndump\nline\nwait Hit ENTER to continue\ndump\nline\n");
  f.putFixture("PLAIN.FLS", "A.FLS");
  f.putFixture("GMARK.FLS", "B.FLS");
  f.putFixture("GFIELD.FLS", "C.FLS");
  f.putFixture("IMAGE3.FLS", "D.FLS");
  f.putFixture("QUOTED.FLS", "E.FLS");
  f.putFixture("LFONLY.FLS", "F.FLS");
  listDiskFiles(f.ws, f.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 2u);
  const std::vector<std::string> plain(dumps[0].begin(), dumps[0].begin() + 8);
  EXPECT_EQ(plain, (std::vector<std::string>{
                       "Filename = B:\\A.FLS",
                       "Time = 10:00:00" + std::string(13, ' ') + "Date = 06-15-2026",
                       "Spectrometer parameters are ..",
                       "FC= 3400      FS= 100       RG= 20000     ST= 200       MA= 1.25",
                       "PH= 90        FQ= 9.5       PW= 2",
                       "Size= 5  points.            CV=TE102",
                       "Comments = Copper sulphate standard",
                       "",
                   }));
  EXPECT_EQ(rowsStarting(dumps[0], "Field-frequency data"),
            (std::vector<std::string>{"Field-frequency data        Comments = DPPH with g marker",
                                      "Field-frequency data        Field marker data"}));
  EXPECT_EQ(rowsStartingWith(dumps[0], "Comments = Three channels"), 1u);
  // An image shows as a plain file with the size of one spectrum.
  EXPECT_EQ(dumps[1][0], "Filename = B:\\D.FLS");
  EXPECT_EQ(dumps[1][5], "Size= 2  points.            CV=Rectangular");
  EXPECT_EQ(dumps[1][6], "Comments = Power series");
  EXPECT_EQ(rowsStartingWith(dumps[1], "Field-frequency"), 0u);
  EXPECT_EQ(rowsStartingWith(dumps[1], "Comments = Cu, Zn and Ni; 77 K"), 1u);
}

TEST(DataFileListDisk, BrokenAndEmptyDirectories) {
  {  // A file too short for a summary is reported and the listing goes on.
    FilesFixture f("keys Enter\nwait Hit ENTER to continue\nline\n");
    f.put("A.FLS", "FLS\r\n 4 \r\n");
    f.putFixture("PLAIN.FLS", "B.FLS");
    listDiskFiles(f.ws, f.p());
    EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kInputPastEnd));
  }
  {  // No data file: nothing to list, nothing to say.
    FilesFixture f("");
    f.ws.Session.LastError = 32767;
    listDiskFiles(f.ws, f.p());
    EXPECT_EQ(f.ws.Session.LastError, 32767.0f);
  }
  {  // A drive that is not ready is reported.
    FilesFixture f("keys Enter\n");
    f.ws.Files.WritePath = "Q:\\";
    listDiskFiles(f.ws, f.p());
    EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kDiskNotReady));
  }
}

TEST(DataFileListDisk, ListsTheReadPathWhenSwitched) {
  // Only the READ path holds a file that cannot be summarised: its report shows which was read.
  FilesFixture f("keys Enter\n");
  std::filesystem::create_directory(f.dir / "IN");
  f.put("IN/BAD.FLS", "FLS\r\n");
  f.putFixture("PLAIN.FLS", "GOOD.FLS");
  f.ws.Files.ReadPath = "B:\\IN\\";
  f.ws.Files.ListUsesReadPath = -1;
  listDiskFiles(f.ws, f.p());
  EXPECT_EQ(f.ws.Session.LastError, static_cast<float>(kInputPastEnd));
}

TEST(DataFileListArrays, FourToAScreen) {
  std::string script;
  for (int pause = 0; pause < 8; ++pause) script += "wait Hit ENTER to continue, any other key to exit.\ndump\nline\n";
  FilesFixture f(script, 999, 31);
  f.ws.ArrayHeaders[1].fileName = "SPEC1";
  f.ws.ArrayHeaders[1].comment = "Loaded";
  listArrays(f.ws, f.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 8u);
  EXPECT_EQ(rowsStarting(dumps[0], "Array "),
            (std::vector<std::string>{"Array  0      Spectrometer parameters are ..",
                                      "Array  1      From file.. SPEC1" + std::string(11, ' ') + "Spectrometer parameters are ..",
                                      "Array  2      Spectrometer parameters are ..",
                                      "Array  3      Spectrometer parameters are .."}));
  EXPECT_EQ(rowsStartingWith(dumps[7], "Array  31"), 1u);
  EXPECT_EQ(rowsStartingWith(dumps[0], "Size= 1000  points.         CV="), 4u);
  EXPECT_EQ(rowsStartingWith(dumps[0], "Comments= Loaded"), 1u);
}

TEST(DataFileListArrays, AnswerAtTheFirstPauseEndsAfterArrayThree) {
  FilesFixture f("wait Hit ENTER to continue\nline x\n", 999, 31);
  listArrays(f.ws, f.p());  // a second pause would end the script
}

TEST(DataFileListMenu, SwitchDirectoryTwiceComesBackToTheWritePath) {
  FilesFixture f("wait LIST MENU\ndump\nkeys Right Enter\ndump\nkeys Enter\ndump\nkeys Up Enter\n");
  f.ws.Files.ReadPath = "B:\\IN\\";
  f.ws.Files.WritePath = "B:\\OUT\\";
  listMenu(f.ws, f.p());
  const auto dumps = f.dumps();
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0][0], "LIST MENU   Directory = B:\\OUT\\");
  EXPECT_EQ(dumps[0][1], " EXIT to MAIN MENU        List Disk Files          Switch Directory");
  EXPECT_EQ(dumps[0][2], " List Data Arrays");
  EXPECT_EQ(dumps[1][0], "LIST MENU   Directory = B:\\IN\\");
  EXPECT_EQ(dumps[2][0], "LIST MENU   Directory = B:\\OUT\\");
  EXPECT_EQ(f.ws.Files.ListUsesReadPath, 0);
}

}  // namespace
}  // namespace tavi
