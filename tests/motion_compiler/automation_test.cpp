// motion_compiler tests: the automation stand-ins (collection, Variant,
// event) the library relies on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/collection.h"
#include "automation/event.h"
#include "automation/runtimeerror.h"
#include "automation/variant.h"

namespace {

// Copies by iteration, so comparisons with the result check the order a range-for sees, apart from
// what Item returns for an index.
std::vector<std::string> Items(const automation::Collection<std::string>& c) {
  std::vector<std::string> out;
  for (const auto& s : c) out.push_back(s);
  return out;
}

TEST(AutomationCollection, IsOneBasedAndClosesGaps) {
  automation::Collection<std::string> c;
  c.Add("a");
  c.Add("c", "kc");
  c.Add("b", "", 2);  // before index 2
  EXPECT_EQ(Items(c), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(c.Item(1), "a");
  EXPECT_EQ(c.Item("KC"), "c");  // keys ignore case
  // Removing "a" moves the rest down, so index 1 is now "b" and index 2 is "c", the item that
  // Replace then turns into "z".
  c.Remove(1);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(1), "b");
  c.Replace(2, "z");
  EXPECT_EQ(Items(c), (std::vector<std::string>{"b", "z"}));
}

TEST(AutomationCollection, KeysStayWithTheirItems) {
  automation::Collection<std::string> c;
  c.Add("a");
  c.Add("b");
  c.Add("x", "kx", 2);  // the first key, on an item put between two without
  c.Add("y", "ky");
  EXPECT_EQ(Items(c), (std::vector<std::string>{"a", "x", "b", "y"}));
  // Every later item shifts down by one: "x" goes from 2 to 1 and "y" from 4 to 3. A key lookup
  // must follow the item and not its old index.
  c.Remove(1);
  EXPECT_EQ(c.Item("kx"), "x");
  EXPECT_EQ(c.Item("KY"), "y");
  c.RemoveIf([](const std::string& s) { return s == "x"; });
  EXPECT_EQ(Items(c), (std::vector<std::string>{"b", "y"}));
  EXPECT_EQ(c.Item("ky"), "y");
  c.Replace(2, "z");  // the key goes with the item replaced
  EXPECT_THROW(c.Item("ky"), automation::RuntimeError);
  // This is accepted because Replace freed the key; while "ky" was in use it would be a duplicate,
  // whatever its case.
  c.Add("w", "KY");
  EXPECT_EQ(c.Item("ky"), "w");
  c.Remove("ky");
  EXPECT_EQ(Items(c), (std::vector<std::string>{"b", "z"}));
  // The key "kx" went with its item in RemoveIf, and the later changes must not bring it back.
  EXPECT_THROW(c.Item("kx"), automation::RuntimeError);
}

TEST(AutomationCollection, BadIndexesAndKeysRaiseRunTimeErrors) {
  automation::Collection<int> c;
  c.Add(1, "k");
  // The calls capture one collection holding a single item, so 1 is its only valid index. They run
  // in turn on that same collection, and a call that altered it would disturb the cases after it.
  const struct {
    std::function<void()> call;
    long number;
  } cases[] = {
      {[&] { c.Item(0); }, automation::kErrSubscript},
      {[&] { c.Item(2); }, automation::kErrSubscript},
      {[&] { c.Remove(5); }, automation::kErrSubscript},
      {[&] { c.Add(2, "", 3); }, automation::kErrSubscript},
      {[&] { c.Add(2, "K"); }, automation::kErrDuplicateKey},
      {[&] { c.Item("none"); }, automation::kErrInvalidCall},
  };
  for (const auto& t : cases) {
    // The error is caught by hand because its number matters as well as its type.
    try {
      t.call();
      ADD_FAILURE() << "no error for case " << t.number;
    } catch (const automation::RuntimeError& e) {
      EXPECT_EQ(e.Number(), t.number);
    }
  }
  // The refused Add and Remove calls must leave the collection as it was.
  EXPECT_EQ(c.Count(), 1);
}

TEST(AutomationVariant, EmptyDiffersFromEmptyString) {
  automation::Variant v;
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(v.AsString(), "");
  v = automation::Variant(std::string());
  EXPECT_FALSE(v.IsEmpty());
  EXPECT_EQ(v.AsString(), "");
  // Release hands the text over and leaves Empty.
  v = automation::Variant("text");
  EXPECT_EQ(v.Release(), "text");
  EXPECT_TRUE(v.IsEmpty());
  // A second Release finds the value already Empty and gives an empty text instead of raising.
  EXPECT_EQ(v.Release(), "");
}

TEST(AutomationEvent, RaisesToEverySubscriberInOrder) {
  automation::Event<long, bool&> e;
  std::vector<long> seen;
  const long a = e.Subscribe([&](long n, bool&) { seen.push_back(n); });
  e.Subscribe([&](long n, bool&) { seen.push_back(n * 10); });
  bool cancel = false;
  e.Raise(3, cancel);
  // Subscribe returned a as the handle of the first handler. Raising 3 reached both handlers,
  // giving 3 and 30; raising 4 reaches only the second, giving 40.
  e.Unsubscribe(a);
  e.Raise(4, cancel);
  EXPECT_EQ(seen, (std::vector<long>{3, 30, 40}));
}

}  // namespace
