/*
 * Checks which content type a file name gets, first from the built-in table alone and then with a
 * mime.types file laid over it. The database path is state shared by the whole process, so the
 * fixture sets it around each test.
 */
#include <gtest/gtest.h>

#include <set>

#include "message/BuiltInMimeTypes.h"
#include "message/VqMimeTable.h"

namespace {

const std::string kFixture = VQ_SOURCE_DIR "/tests/message/data/mime.types";

class ContentTypeTest : public ::testing::Test {
 protected:
  // An empty path leaves only the built-in table, so the results do not depend on the mime.types
  // of the machine.
  void SetUp() override { SetMimeDatabasePath(""); }
  void TearDown() override { SetMimeDatabasePath("/etc/mime.types"); }
};

TEST_F(ContentTypeTest, BuiltInTableHoldsEveryExtensionOnceWithTheFirstValue) {
  // The 384 lines give 372 extensions; the set of the same size proves that none is listed twice.
  // A change to the table has to adjust these counts.
  EXPECT_EQ(BuiltInMimeLines().size(), 384u);
  TVqMimeTable table("");
  EXPECT_EQ(table.Extensions().size(), 372u);
  EXPECT_EQ(std::set<std::string>(table.Extensions().begin(), table.Extensions().end()).size(), 372u);
  for (size_t i = 0; i < table.Extensions().size(); ++i) {
    // Both lists are parallel: index i names an extension and its type.
    EXPECT_EQ(table.Extensions()[i][0], '.');
    EXPECT_NE(table.ContentTypes()[i].find('/'), std::string::npos) << table.Extensions()[i];
  }
}

TEST_F(ContentTypeTest, FileNamesByBuiltInTable) {
  // The ending after the last dot decides, without regard to case, so archiv.tar.gz is looked up
  // as .gz. A missing, empty or unknown ending gives application/octet-stream.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Bericht.PDF", "application/pdf"},
      {"archiv.tar.gz", "application/x-gzip"},
      {"README", "application/octet-stream"},
      {"punkt.", "application/octet-stream"},
      {"lied.mp3", "audio/x-mpg"},
      {"lied.mp2", "audio/x-mpg"},
      {"liste.m3u", "audio/mpegurl"},
      {"bild.tiff", "application/octet-stream"},
      {"bild.tif", "image/x-tiff"},
      {"bild.png", "image/x-png"},
      {"logo.xbm", "image/xbm"},
      {"foto.cpt", "image/x-corelphotopaint"},
      {"film.rm", "audio/x-pn-realaudio"},
      {"film.mpeg", "video/x-mpeg2a"},
      {"musik.mjf", "audio/x-vnd.audioexplosion.mjuicemediafile"},
      {"seite.mht", "message/rfc822"},
      {"brief.docx", "application/octet-stream"},
      {"quelle.c++", "text/x-c++src"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(ContentTypeOfFile(name), type) << name;
}

TEST_F(ContentTypeTest, SystemDatabaseOverlaysTheBuiltInTable) {
  SetMimeDatabasePath(kFixture);
  EXPECT_EQ(ContentTypeOfFile("lied.mp3"), "audio/mpeg");
  EXPECT_EQ(ContentTypeOfFile("bild.tiff"), "image/tiff");
  EXPECT_EQ(ContentTypeOfFile("bild.tif"), "image/tiff");
  EXPECT_EQ(ContentTypeOfFile("brief.DOCX"), "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
  EXPECT_EQ(ContentTypeOfFile("bericht.pdf"), "application/pdf");
  // A file that does not exist is no error: the fixture's entries are dropped and lied.mp3 falls
  // back from audio/mpeg to the built-in type.
  SetMimeDatabasePath("/nonexistent/mime.types");
  EXPECT_EQ(ContentTypeOfFile("lied.mp3"), "audio/x-mpg");
}

}  // namespace
