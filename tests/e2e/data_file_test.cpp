// The file menu and the list menu from the main menu, driven by key scripts as an operator would:
// load a spectrum, save it, list the disk and the arrays, delete the original, load the copy
// and save it again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "rigs/datafile_support.h"
#include "rigs/e2e_support.h"

namespace tavi {
namespace {

namespace stdfs = std::filesystem;

TEST(DataFileE2e, SaveListDeleteAndLoadAgain) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  stdfs::copy_file(fixturePath("GMARK.FLS"), drive.path / "GMARK.FLS");
  const std::string script =
      startupToMainMenu() +
      // Main menu item 5, " File Menu"; its selection starts on " Change path ".
      openFileMenu() +
      "dump\n"  // 0
      "keys Right Right Right\n" +
      readDataFromFileMenu("PLAIN", 0) +                 // 1, 2
      "keys Left\n" + saveDataFromFileMenu("COPY", 0) +  // 3
      // Back to the main menu, then item 7, " List arrays or disk".
      "keys Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Right Right Enter\n"
      "wait LIST MENU\n"
      "dump\n"  // 4
      "keys Enter\n"
      "wait Hit ENTER to continue, any other key to exit \n"
      "dump\n"  // 5
      "line\n"
      "wait LIST MENU\n"
      "keys Down Enter\n"
      "wait Hit ENTER to continue, any other key to exit.\n"
      "dump\n"  // 6
      "line no more\n"
      "wait LIST MENU\n"
      "keys Up Enter\n"
      "wait MAIN MENU\n"
      // File menu again: delete PLAIN.FLS, load the copy into array 3 and save it as COPY2.
      "keys Left Left Enter\n"
      "wait FILE MENU\n"
      "keys Right Enter\n"
      "wait Either no .FLS or no .ASC\n"
      "keys Enter\n"
      "wait wish to delete\n"
      "line PLAIN.FLS\n"
      "wait FILE MENU\n"
      "keys Right Right\n" +
      readDataFromFileMenu("COPY", 3) +                   // 7, 8
      "keys Left\n" + saveDataFromFileMenu("COPY2", 3) +  // 9
      "keys Left Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Down Down Down Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 10u) << run.screen;

  const auto menu = run.dump(0);
  EXPECT_EQ(menu[0], "FILE MENU  File paths: READ = B:\\ WRITE = B:\\");
  EXPECT_EQ(menu[1], " EXIT to MAIN MENU        Change path              Delete data");
  EXPECT_EQ(menu[2], " Save data                Read data");

  const auto listing = run.dump(1);
  EXPECT_EQ(listing[0], "Existing data files");
  EXPECT_EQ(listing[1], "GMARK   .FLS    PLAIN   .FLS");
  EXPECT_TRUE(screenShows(run.dump(2), "FC= 3400 FS= 100 RG= 20000 ST= 200 MA= 1.25 PH= 90"));
  EXPECT_EQ(run.dump(3)[0], "File COPY     written to B:\\ from array  0 .");

  EXPECT_EQ(run.dump(4)[0], "LIST MENU   Directory = B:\\");
  const auto disk = run.dump(5);
  EXPECT_TRUE(screenShows(disk, "Filename = B:\\COPY.FLS"));
  EXPECT_TRUE(screenShows(disk, "Filename = B:\\GMARK.FLS"));
  EXPECT_TRUE(screenShows(disk, "Filename = B:\\PLAIN.FLS"));
  EXPECT_TRUE(screenShows(run.dump(6), "Array  0      From file.. COPY"));

  // The copy loads with the spectrum's parameters and size, stamped with the operator's name.
  const auto copy = run.dump(8);
  EXPECT_TRUE(screenShows(copy, "File COPY     read into array  3"));
  EXPECT_TRUE(screenShows(copy, "FC= 3400 FS= 100 RG= 20000 ST= 200 MA= 1.25 PH= 90"));
  EXPECT_TRUE(screenShows(copy, "FQ= 9.5 PW= 2 Size= 5  points."));
  EXPECT_TRUE(screenShows(copy, "Name Tester"));

  EXPECT_EQ(drive.names(), (std::vector<std::string>{"COPY.FLS", "COPY2.FLS", "GMARK.FLS"}));
  // Saved, loaded and saved again: the same file but for the time of writing on the name line.
  std::vector<std::string> first = crlfLines(readHostFile(drive.path / "COPY.FLS"));
  std::vector<std::string> second = crlfLines(readHostFile(drive.path / "COPY2.FLS"));
  ASSERT_EQ(first.size(), 5u + 5u);
  ASSERT_EQ(second.size(), first.size());
  first.erase(first.begin() + 2);
  second.erase(second.begin() + 2);
  EXPECT_EQ(first, second);
  const std::vector<std::string> values(first.end() - 5, first.end());
  EXPECT_EQ(values, (std::vector<std::string>{" 0 ", " 12 ", "-7 ", " 32767 ", "-32768 "}));
}

TEST(DataFileE2e, TypedNamesStayInTheirDirectory) {
  TempDirectory drive;
  stdfs::create_directory(drive.path / "DATA");
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "KEEP.FLS");
  // The WRITE path is B:\DATA\; names that try to leave it, run something or are far too long
  // are refused and asked again, and a delete that tries to leave it deletes nothing.
  const std::string script =
      startupToMainMenu() + openFileMenu() +
      "keys Enter\n"
      "wait READING\n"
      "line B:\\DATA\n"
      "wait WRITING\n"
      "line B:\\DATA\n"
      "wait FILE MENU  File paths: READ = B:\\DATA\\\n"
      "keys Right Right Enter\n"
      "wait FILE TYPE MENU\n"
      "keys Enter\n"
      "wait to save or RETURN to exit.\n"
      "line ..\\KEEP\n"
      "line $(touch X)\n"
      "line " +
      std::string(200, 'L') +
      "\n"
      "line |X\n"
      "line ~ A\n"
      "wait Input the source array\n"
      "line 0\n"
      "wait written to\n"
      "keys Enter\n"
      "wait FILE TYPE MENU\n"
      "keys Left Enter\n"
      "wait FILE MENU\n"
      "keys Left\n"  // from " Save data" to " Delete data"
      "keys Enter\n"
      "wait Either no .FLS or no .ASC\n"  // the directory holds no ASCII file
      "keys Enter\n"
      "wait wish to delete\n"
      "line ..\\*.*\n"
      "wait Either no .FLS or no .ASC\n"
      "keys Enter\n"
      "wait FILE MENU\n"
      "keys Left Left Enter\n"
      "wait MAIN MENU\n"
      "keys Down Down Down Left Enter\n" +
      confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  EXPECT_EQ(drive.names(), (std::vector<std::string>{"DATA", "KEEP.FLS"}));
  std::vector<std::string> data;
  for (const auto& e : stdfs::directory_iterator(drive.path / "DATA")) data.push_back(e.path().filename().string());
  EXPECT_EQ(data, std::vector<std::string>{"~ A.FLS"});
}

TEST(DataFileE2e, NamesAreUtf8OnTheHost) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "MÜLL.FLS");
  // Ł is not in the PC character set.
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "MŁLL.FLS");
  const std::string script = startupToMainMenu() +
                             "keys Right Right Enter\n"
                             "wait FILE MENU\n"
                             "keys Right Right Right\n" +
                             readDataFromFileMenu("müll", 0) +                  // 0, 1
                             "keys Left\n" + saveDataFromFileMenu("ÄÖÜ", 0) +   // 2
                             "keys Right\n" + readDataFromFileMenu("ÄÖÜ", 3) +  // 3, 4
                             "keys Left Left Left Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Right Right Enter\n"
                             "wait LIST MENU\n"
                             "keys Enter\n"
                             "wait Hit ENTER to continue, any other key to exit \n"
                             "dump\n"  // 5
                             "line\n"
                             "wait LIST MENU\n"
                             "keys Left Enter\n"
                             "wait MAIN MENU\n"
                             "keys Down Down Left Enter\n" +
                             confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_GE(run.dumpCount(), 6u) << run.screen;

  EXPECT_EQ(run.dump(0)[1], "M?LL    .FLS    MÜLL    .FLS");
  EXPECT_TRUE(screenShows(run.dump(1), "File müll     read into array  0")) << run.screen;
  EXPECT_EQ(run.dump(2)[0], "File ÄÖÜ      written to B:\\ from array  0 .");
  EXPECT_EQ(run.dump(3)[1], "M?LL    .FLS    MÜLL    .FLS    ÄÖÜ     .FLS");
  EXPECT_TRUE(screenShows(run.dump(4), "File ÄÖÜ      read into array  3"));
  EXPECT_TRUE(screenShows(run.dump(4), "FQ= 9.5 PW= 2 Size= 5  points."));
  const auto disk = run.dump(5);
  EXPECT_TRUE(screenShows(disk, "Filename = B:\\M?LL.FLS"));
  EXPECT_TRUE(screenShows(disk, "Filename = B:\\MÜLL.FLS"));
  EXPECT_TRUE(screenShows(disk, "Filename = B:\\ÄÖÜ.FLS"));
  // The file outside the set is summarised too, read by its host name.
  EXPECT_EQ(
      std::count_if(disk.begin(), disk.end(),
                    [](const std::string& r) { return r.find("FC= 3400") != std::string::npos; }),
      3);

  EXPECT_EQ(drive.names(), (std::vector<std::string>{"MÜLL.FLS", "MŁLL.FLS", "ÄÖÜ.FLS"}));
  const std::vector<std::string> saved = crlfLines(readHostFile(drive.path / "ÄÖÜ.FLS"));
  ASSERT_EQ(saved.size(), 5u + 5u);
  EXPECT_EQ(std::vector<std::string>(saved.end() - 5, saved.end()),
            (std::vector<std::string>{" 0 ", " 12 ", "-7 ", " 32767 ", "-32768 "}));
}

// " Read data" on names that are no data file: a FIFO (which would block an open), a link to
// /dev/zero (which never ends) and a sparse 2 GB file are refused through the error report, and
// the program goes on to load a good file and end normally.
TEST(DataFileE2e, ReadRefusesWhatIsNoDataFileAndGoesOn) {
  TempDirectory drive;
  stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / "PLAIN.FLS");
  ASSERT_EQ(::mkfifo((drive.path / "PIPE.FLS").c_str(), 0600), 0);
  stdfs::create_symlink("/dev/zero", drive.path / "ZERO.FLS");
  std::ofstream(drive.path / "HUGE.FLS").close();
  stdfs::resize_file(drive.path / "HUGE.FLS", 2'000'000'000);
  const std::pair<const char*, const char*> refused[] = {
      {"PIPE", "Error  75"}, {"ZERO", "Error  75"}, {"HUGE", "File too large to be a data file."}};
  std::string script = startupToMainMenu() +
                       "keys Right Right Enter\n"
                       "wait FILE MENU\n"
                       "keys Right Right Right\n";
  for (const auto& [name, message] : refused) {
    script += std::string("keys Enter\n"
                          "wait Either no .FLS or no .ASC\n"
                          "keys Enter\n"
                          "wait to load or RETURN to exit.\n"
                          "line ") + name + "\n"
              "wait Input the destination array\n"
              "line 0\n"
              "wait " + message + "\n"
              "dump\n"
              "keys Enter\n"
              "wait FILE MENU\n";
  }
  script += readDataFromFileMenu("PLAIN", 0) +
            "keys Left Left Left Left Enter\n"
            "wait MAIN MENU\n"
            "keys Down Down Down Left Enter\n" +
            confirmExitAndEnd();
  const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
  ASSERT_EQ(run.status, 0) << run.errors << run.screen;
  ASSERT_EQ(run.dumpCount(), 6u) << run.screen;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(refused[i].first);
    const auto rows = run.dump(i);
    EXPECT_TRUE(screenShows(rows, refused[i].second));
    EXPECT_FALSE(screenShows(rows, "Hit RETURN to load"));
  }
  EXPECT_EQ(run.dump(0)[1], "HUGE    .FLS    PLAIN   .FLS");  // only regular files are listed
  EXPECT_TRUE(screenShows(run.dump(4), "File PLAIN    read into array  0"));
}

// " Delete data" with an answer that matches several files lists them and asks; only Y deletes.
// An answer that names one file deletes it without a question.
TEST(DataFileE2e, WildcardDeleteAsksFirst) {
  struct Case {
    const char* answer;
    const char* confirmation;  // nullptr: no question, and the script has no answer for one
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"*.*", "N", {"NOTE.ASC", "ONE.FLS", "TWO.FLS"}},
      {"*.*", "Y", {}},
      {"ONE.FLS", nullptr, {"NOTE.ASC", "TWO.FLS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + " " + (c.confirmation ? c.confirmation : "-"));
    TempDirectory drive;
    for (const char* name : {"ONE.FLS", "TWO.FLS", "NOTE.ASC"})
      stdfs::copy_file(fixturePath("PLAIN.FLS"), drive.path / name);
    const std::string script =
        startupToMainMenu() +
        "keys Right Right Enter\n"
        "wait FILE MENU\n"
        "keys Right Enter\n"
        "wait wish to delete\n"
        "line " + c.answer + "\n" +
        (c.confirmation ? std::string("wait Are you sure (Y/N)?\n"
                                      "dump\n"
                                      "line ") + c.confirmation + "\n"
                        : std::string()) +
        "wait FILE MENU\n"
        "keys Left Left Enter\n"
        "wait MAIN MENU\n"
        "keys Down Down Down Left Enter\n" +
        confirmExitAndEnd();
    const HeadlessRun run = runHeadless(script, {"--drive", "B=" + drive.path.string()});
    ASSERT_EQ(run.status, 0) << run.errors << run.screen;
    EXPECT_EQ(drive.names(), c.left);
    EXPECT_EQ(run.screen.find("Are you sure") != std::string::npos, c.confirmation != nullptr);
    if (c.confirmation) {
      const auto rows = run.dump(0);
      const auto question = std::find(rows.begin(), rows.end(), "This deletes 3 files. Are you sure (Y/N)?");
      ASSERT_NE(question, rows.end()) << run.screen;
      EXPECT_EQ(question[-1], "NOTE    .ASC    ONE     .FLS    TWO     .FLS");
      EXPECT_EQ(question[-2], std::string("? ") + c.answer);
    }
  }
}

}  // namespace
}  // namespace tavi
