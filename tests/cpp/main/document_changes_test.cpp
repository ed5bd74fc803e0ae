#include "main/document_changes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "main/held_document.h"
#include "testing/log_capture.h"

namespace lockwren {
namespace {

using ::testing::ElementsAre;
using testing::info_line;

// 24 bytes; 中 is three of them, 11 to 13.
const std::string kHeld = "{\"a\":[\"x\",\"\xE4\xB8\xAD\"],\"b\":[]}";

struct ChangesCase {
  std::string label;
  std::string changes;
  std::uint64_t length;
  // The document made, or empty where the changes must be refused for `reason`.
  std::string made;
  std::string reason;
};

const ChangesCase kCases[] = {
    {"the whole held text", "[[0,24]]", 24, kHeld, ""},
    {"nothing at all", "[]", 0, "", ""},
    {"an item added at the end of a list", R"([[0,15],",{\"t\":\"y\"}",[15,9]])", 24 + 10,
     "{\"a\":[\"x\",\"\xE4\xB8\xAD\",{\"t\":\"y\"}],\"b\":[]}", ""},
    {"an item taken out and one moved", R"([[0,6],[10,5],[9,1],[6,3],[15,9]])", 24,
     "{\"a\":[\"\xE4\xB8\xAD\",\"x\"],\"b\":[]}", ""},
    {"only new text", R"(["{}"])", 2, "{}", ""},
    {"an empty run at the very end", "[[0,24],[24,0]]", 24, kHeld, ""},
    {"a length one short", "[[0,24]]", 23, "", "another length"},
    {"a length one long", "[[0,24]]", 25, "", "another length"},
    {"a run past the end", "[[20,5]]", 5, "", "a run outside the held document"},
    {"a run from past the end", "[[25,0]]", 0, "", "a run outside the held document"},
    {"a run whose end overflows", "[[1,18446744073709551615]]", 0, "",
     "a run outside the held document"},
    {"a negative start", "[[-1,2]]", 2, "", "an item that is neither a run nor a text"},
    {"a run of three numbers", "[[0,1,2]]", 1, "", "an item that is neither a run nor a text"},
    {"a number alone", "[3]", 0, "", "an item that is neither a run nor a text"},
    {"a run of texts", R"([["0","2"]])", 2, "", "an item that is neither a run nor a text"},
    {"an object", "{}", 0, "", "not a list of changes"},
    {"no JSON", "[[0,24]", 24, "", "not a list of changes"},
    {"a run that ends inside 中", "[[0,12]]", 12, "", "a run that cuts a character"},
    {"a run that begins inside 中", "[[13,11]]", 11, "", "a run that cuts a character"},
    {"runs of bytes that put 中 back together", "[[0,12],[12,12]]", 24, kHeld, ""},
    {"an empty run inside 中", "[[0,11],[12,0],[11,13]]", 24, kHeld, ""},
};

TEST(DocumentChanges, MakeTheDocumentOrAreRefusedWithTheOneErrorAndAReasonInTheLog) {
  testing::LogCapture log;
  for (const ChangesCase& c : kCases) {
    SCOPED_TRACE(c.label);
    Result<crypto::SecretString> made = apply_document_changes(kHeld, c.changes, c.length);
    if (c.reason.empty()) {
      ASSERT_TRUE(made.ok()) << made.error();
      EXPECT_EQ(made.value().bytes(), c.made);
      EXPECT_THAT(log.lines(), ::testing::IsEmpty());
    } else {
      ASSERT_FALSE(made.ok());
      EXPECT_EQ(made.error(), kChangesDoNotFit);
      EXPECT_THAT(log.lines(), ElementsAre(info_line("Document changes refused: " + c.reason)));
    }
  }
}

TEST(HeldDocument, ChangesApplyOnlyToTheTextHeldUnderTheTokenTheyName) {
  testing::LogCapture log;
  forget_document_text();
  EXPECT_EQ(document_from_changes("", "[]", 0).error(), kChangesDoNotFit);
  EXPECT_EQ(document_from_changes("t1", "[]", 0).error(), kChangesDoNotFit);
  hold_document_text("t1", crypto::SecretString(std::string(kHeld)));
  ASSERT_TRUE(document_from_changes("t1", "[[0,5]]", 5).ok());
  EXPECT_EQ(document_from_changes("t1", "[[0,5]]", 5).value().bytes(), "{\"a\":");
  EXPECT_EQ(document_from_changes("t0", "[[0,5]]", 5).error(), kChangesDoNotFit);
  EXPECT_EQ(document_from_changes("t", "[[0,5]]", 5).error(), kChangesDoNotFit);
  hold_document_text("t2", crypto::SecretString(std::string("{}")));
  EXPECT_EQ(document_from_changes("t1", "[[0,2]]", 2).error(), kChangesDoNotFit);
  EXPECT_EQ(document_from_changes("t2", "[[0,2]]", 2).value().bytes(), "{}");
  forget_document_text();
  EXPECT_EQ(document_from_changes("t2", "[[0,2]]", 2).error(), kChangesDoNotFit);
  EXPECT_THAT(log.lines(), ElementsAre(info_line("Document changes refused: no document held"),
                                       info_line("Document changes refused: no document held"),
                                       info_line("Document changes refused: another document held"),
                                       info_line("Document changes refused: another document held"),
                                       info_line("Document changes refused: another document held"),
                                       info_line("Document changes refused: no document held")));
}

}  // namespace
}  // namespace lockwren
