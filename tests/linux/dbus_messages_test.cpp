/*
 * Builds D-Bus messages in memory with libdbus and checks what the reader functions take out of
 * them, without opening a connection to a bus. The append helpers write typed values through an
 * iterator, answerWith() wraps them in a method return, and propertyAnswer() adds the variant that
 * a property value travels in. The finished message then goes to readers that give back either a
 * value or nothing. Wrong signatures, a body without arguments and a null message must all give
 * nothing. The last two tests turn to the outgoing side and inspect the calls that propertyGet()
 * and methodCall() build.
 */
#include "platform/linux/atspi/dbus_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace deskhand::platform::linux_desktop {
namespace {

// An answer to a method call whose body write() appends.
DBusMessagePtr answerWith(const std::function<void(DBusMessageIter*)>& write) {
  DBusMessagePtr call =
      methodCall("/org/a11y/atspi/accessible/1", "org.a11y.atspi.Accessible", "GetState");
  // A method return copies the serial of its call as its reply serial, and D-Bus does not allow
  // zero there. A new message has serial zero until it is sent or, as here, given one.
  dbus_message_set_serial(call.get(), 1);  // as sending it would
  DBusMessagePtr answer(dbus_message_new_method_return(call.get()));
  DBusMessageIter body;
  dbus_message_iter_init_append(answer.get(), &body);
  write(&body);
  return answer;
}

// libdbus takes basic values by address, so a string is passed as a pointer to the char pointer.
// The type parameter lets the same helper write object paths, which have the same C form but
// another signature code ('o' instead of 's').
void appendString(DBusMessageIter* to, const char* text, int type = DBUS_TYPE_STRING) {
  dbus_message_iter_append_basic(to, type, &text);
}

void appendInt32(DBusMessageIter* to, dbus_int32_t value) {
  dbus_message_iter_append_basic(to, DBUS_TYPE_INT32, &value);
}

void appendUint32(DBusMessageIter* to, dbus_uint32_t value) {
  dbus_message_iter_append_basic(to, DBUS_TYPE_UINT32, &value);
}

// Writes one "(so)" struct: the bus name, then the object path. The signature argument is null
// because libdbus derives a struct's signature from the fields appended. The parent iterator must
// not be appended to until the struct is closed.
void appendObject(DBusMessageIter* to, const char* bus, const char* path) {
  DBusMessageIter fields;
  dbus_message_iter_open_container(to, DBUS_TYPE_STRUCT, nullptr, &fields);
  appendString(&fields, bus);
  appendString(&fields, path, DBUS_TYPE_OBJECT_PATH);
  dbus_message_iter_close_container(to, &fields);
}

// A Properties.Get answer: the value of the signature given, written by write().
DBusMessagePtr propertyAnswer(const char* signature,
                              const std::function<void(DBusMessageIter*)>& write) {
  return answerWith([&](DBusMessageIter* body) {
    DBusMessageIter value;
    // Unlike a struct, a variant must be told the signature of its content when it is opened. The
    // callback therefore has to append exactly one complete value of that signature.
    dbus_message_iter_open_container(body, DBUS_TYPE_VARIANT, signature, &value);
    write(&value);
    dbus_message_iter_close_container(body, &value);
  });
}

TEST(DBusMessages, ReadersReadTheFormTheyName) {
  const DBusMessagePtr role = answerWith([](DBusMessageIter* b) { appendUint32(b, 31); });
  EXPECT_EQ(uint32In(role.get()), 31u);

  // The last letter is one character in two UTF-8 bytes, so the comparison shows that the bytes
  // come through unchanged.
  const DBusMessagePtr text =
      answerWith([](DBusMessageIter* b) { appendString(b, "Sav\xC3\xA9"); });
  EXPECT_EQ(stringIn(text.get()), "Sav\xC3\xA9");

  const DBusMessagePtr states = answerWith([](DBusMessageIter* b) {
    DBusMessageIter words;
    dbus_message_iter_open_container(b, DBUS_TYPE_ARRAY, "u", &words);
    // The first word has its top bit set, which would show up as a changed value if the reader
    // narrowed or clamped it. The second word checks that the order is kept.
    appendUint32(&words, 0x80000001u);
    appendUint32(&words, 2);
    dbus_message_iter_close_container(b, &words);
  });
  EXPECT_EQ(uint32sIn(states.get()), (std::vector<std::uint32_t>{0x80000001u, 2}));

  const DBusMessagePtr interfaces = answerWith([](DBusMessageIter* b) {
    DBusMessageIter names;
    dbus_message_iter_open_container(b, DBUS_TYPE_ARRAY, "s", &names);
    appendString(&names, "org.a11y.atspi.Accessible");
    appendString(&names, "org.a11y.atspi.Collection");
    dbus_message_iter_close_container(b, &names);
  });
  EXPECT_EQ(
      stringsIn(interfaces.get()),
      (std::vector<std::string_view>{"org.a11y.atspi.Accessible", "org.a11y.atspi.Collection"}));

  const DBusMessagePtr child = answerWith(
      [](DBusMessageIter* b) { appendObject(b, ":1.5", "/org/a11y/atspi/accessible/7"); });
  ASSERT_TRUE(objectIn(child.get()));
  EXPECT_STREQ(objectIn(child.get())->bus, ":1.5");
  EXPECT_STREQ(objectIn(child.get())->path, "/org/a11y/atspi/accessible/7");

  const DBusMessagePtr extents = answerWith([](DBusMessageIter* b) {
    DBusMessageIter fields;
    dbus_message_iter_open_container(b, DBUS_TYPE_STRUCT, nullptr, &fields);
    // The smallest 32-bit integer is written as -2147483647 - 1 because 2147483648 does not fit an
    // int before the minus is applied. Both it and the height of -1 must come back as they are:
    // the reader passes extents on without judging them.
    for (dbus_int32_t v : {-2147483647 - 1, 40, 300, -1}) appendInt32(&fields, v);
    dbus_message_iter_close_container(b, &fields);
  });
  ASSERT_TRUE(extentsIn(extents.get()));
  EXPECT_EQ(extentsIn(extents.get())->x, -2147483647 - 1);
  EXPECT_EQ(extentsIn(extents.get())->y, 40);
  EXPECT_EQ(extentsIn(extents.get())->width, 300);
  EXPECT_EQ(extentsIn(extents.get())->height, -1);
}

TEST(DBusMessages, ListsKeepTheAnswersOrderAndRepeats) {
  const DBusMessagePtr matches = answerWith([](DBusMessageIter* b) {
    DBusMessageIter items;
    dbus_message_iter_open_container(b, DBUS_TYPE_ARRAY, "(so)", &items);
    appendObject(&items, ":1.5", "/b");
    appendObject(&items, ":1.9", "/a");
    appendObject(&items, ":1.5", "/b");
    dbus_message_iter_close_container(b, &items);
  });
  std::optional<std::vector<ObjectName>> named = objectsIn(matches.get());
  ASSERT_TRUE(named);
  ASSERT_EQ(named->size(), 3u);
  // Joining bus and path puts order, pairing and repeats into one comparison: a reader that sorted
  // the objects or dropped the second ":1.5/b" would give another string.
  std::string seen;
  for (const ObjectName& o : *named) seen += std::string(o.bus) + o.path + " ";
  EXPECT_EQ(seen, ":1.5/b :1.9/a :1.5/b ");

  // An empty array of the right signature is a valid answer, so the result holds a list with no
  // entries. That differs from the missing value given for a wrong form.
  const DBusMessagePtr none = answerWith([](DBusMessageIter* b) {
    DBusMessageIter items;
    dbus_message_iter_open_container(b, DBUS_TYPE_ARRAY, "(so)", &items);
    dbus_message_iter_close_container(b, &items);
  });
  ASSERT_TRUE(objectsIn(none.get()));
  EXPECT_TRUE(objectsIn(none.get())->empty());

  const DBusMessagePtr attributes = answerWith([](DBusMessageIter* b) {
    DBusMessageIter entries;
    dbus_message_iter_open_container(b, DBUS_TYPE_ARRAY, "{ss}", &entries);
    // The key "placeholder-text" comes twice, the second time with an empty value. Reading into a
    // map would lose one of the two, hence a list of pairs as the expected result.
    for (auto [key, value] : {std::pair{"placeholder-text", "Name"}, std::pair{"toolkit", "gtk"},
                              std::pair{"placeholder-text", ""}}) {
      DBusMessageIter entry;
      dbus_message_iter_open_container(&entries, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
      appendString(&entry, key);
      appendString(&entry, value);
      dbus_message_iter_close_container(&entries, &entry);
    }
    dbus_message_iter_close_container(b, &entries);
  });
  using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;
  EXPECT_EQ(pairsIn(attributes.get()),
            (Pairs{{"placeholder-text", "Name"}, {"toolkit", "gtk"}, {"placeholder-text", ""}}));

  const DBusMessagePtr relations = answerWith([](DBusMessageIter* b) {
    DBusMessageIter list;
    dbus_message_iter_open_container(b, DBUS_TYPE_ARRAY, "(ua(so))", &list);
    for (dbus_uint32_t type : {5u, 6u}) {
      DBusMessageIter relation;
      DBusMessageIter targets;
      dbus_message_iter_open_container(&list, DBUS_TYPE_STRUCT, nullptr, &relation);
      appendUint32(&relation, type);
      // The inner array is opened and closed even for type 5, which gets no targets, since the
      // struct needs it to match "(ua(so))". The relation must then be read with an empty list,
      // not skipped.
      dbus_message_iter_open_container(&relation, DBUS_TYPE_ARRAY, "(so)", &targets);
      if (type == 6) appendObject(&targets, ":1.5", "/label");
      dbus_message_iter_close_container(&relation, &targets);
      dbus_message_iter_close_container(&list, &relation);
    }
    dbus_message_iter_close_container(b, &list);
  });
  std::optional<std::vector<Relation>> read = relationsIn(relations.get());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].type, 5u);
  EXPECT_TRUE((*read)[0].targets.empty());
  EXPECT_EQ((*read)[1].type, 6u);
  ASSERT_EQ((*read)[1].targets.size(), 1u);
  EXPECT_STREQ((*read)[1].targets[0].path, "/label");
}

TEST(DBusMessages, PropertiesAreReadOnlyWhenTheyHoldTheFormAsked) {
  const DBusMessagePtr name =
      propertyAnswer("s", [](DBusMessageIter* v) { appendString(v, "OK"); });
  const DBusMessagePtr value = propertyAnswer("d", [](DBusMessageIter* v) {
    // 0.25 is exact in binary, so it can be compared for equality after the round trip.
    const double d = 0.25;
    dbus_message_iter_append_basic(v, DBUS_TYPE_DOUBLE, &d);
  });
  const DBusMessagePtr count = propertyAnswer("i", [](DBusMessageIter* v) { appendInt32(v, 12); });
  const DBusMessagePtr parent =
      propertyAnswer("(so)", [](DBusMessageIter* v) { appendObject(v, ":1.5", "/p"); });

  EXPECT_EQ(stringPropertyIn(name.get()), "OK");
  EXPECT_EQ(doublePropertyIn(value.get()), 0.25);
  EXPECT_EQ(int32PropertyIn(count.get()), 12);
  ASSERT_TRUE(objectPropertyIn(parent.get()));
  EXPECT_STREQ(objectPropertyIn(parent.get())->path, "/p");

  // Each reader turns down every other property.
  for (DBusMessage* other : {value.get(), count.get(), parent.get()}) {
    // The other messages are well-formed variants too, so only the type inside the variant can
    // tell them apart.
    EXPECT_FALSE(stringPropertyIn(other));
  }
  for (DBusMessage* other : {name.get(), count.get(), parent.get()}) {
    EXPECT_FALSE(doublePropertyIn(other));
  }
  for (DBusMessage* other : {name.get(), value.get(), parent.get()}) {
    EXPECT_FALSE(int32PropertyIn(other));
  }
  for (DBusMessage* other : {name.get(), value.get(), count.get()}) {
    EXPECT_FALSE(objectPropertyIn(other));
  }
}

TEST(DBusMessages, AnswersOfAnotherFormAreReadAsNothing) {
  // A toolkit that answers with another signature than the method's (or with no body) must not
  // be read as if it had answered the expected one.
  const DBusMessagePtr int32 = answerWith([](DBusMessageIter* b) { appendInt32(b, 3); });
  const DBusMessagePtr empty = answerWith([](DBusMessageIter*) {});
  const DBusMessagePtr text = answerWith([](DBusMessageIter* b) { appendString(b, "3"); });
  // Here the body's signature is "v", not "s", so stringIn() must refuse it although there is a
  // string inside. The plain text message is left out of the first loop and this one out of the
  // second, because stringIn() and stringPropertyIn() respectively can read them.
  const DBusMessagePtr boxedText =
      propertyAnswer("s", [](DBusMessageIter* v) { appendString(v, "x"); });
  // The cast gives the null pointer the same type as the other entries, which the braced list
  // needs to deduce its element type.
  for (DBusMessage* wrong : {int32.get(), empty.get(), boxedText.get(), (DBusMessage*)nullptr}) {
    EXPECT_FALSE(uint32In(wrong));
    EXPECT_FALSE(stringIn(wrong));
    EXPECT_FALSE(uint32sIn(wrong));
    EXPECT_FALSE(stringsIn(wrong));
    EXPECT_FALSE(objectIn(wrong));
    EXPECT_FALSE(objectsIn(wrong));
    EXPECT_FALSE(extentsIn(wrong));
    EXPECT_FALSE(pairsIn(wrong));
    EXPECT_FALSE(relationsIn(wrong));
  }
  for (DBusMessage* wrong : {int32.get(), empty.get(), text.get(), (DBusMessage*)nullptr}) {
    EXPECT_FALSE(stringPropertyIn(wrong));
    EXPECT_FALSE(int32PropertyIn(wrong));
  }
}

TEST(DBusMessages, PropertyGetAsksForTheNamedProperty) {
  DBusMessagePtr call =
      propertyGet("/org/a11y/atspi/accessible/3", "org.a11y.atspi.Accessible", "ChildCount");
  ASSERT_TRUE(call);
  EXPECT_STREQ(dbus_message_get_interface(call.get()), "org.freedesktop.DBus.Properties");
  EXPECT_STREQ(dbus_message_get_member(call.get()), "Get");
  EXPECT_STREQ(dbus_message_get_path(call.get()), "/org/a11y/atspi/accessible/3");
  // propertyGet() takes no bus name and leaves the destination unset.
  EXPECT_EQ(dbus_message_get_destination(call.get()), nullptr);
  // The strings that dbus_message_get_args() hands out belong to the message: they must not be
  // freed and are valid only while the call is alive.
  const char* interface = nullptr;
  const char* property = nullptr;
  ASSERT_TRUE(dbus_message_get_args(call.get(), nullptr, DBUS_TYPE_STRING, &interface,
                                    DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID));
  EXPECT_STREQ(interface, "org.a11y.atspi.Accessible");
  EXPECT_STREQ(property, "ChildCount");
}

// An argument keeps its D-Bus type: a signed index and an unsigned coordinate kind are not the
// same to the application.
TEST(DBusMessages, CallArgumentsKeepTheirTypesAndOrder) {
  // The C++ type of each argument selects its D-Bus type, so the literals are spelled with
  // dbus_int32_t and dbus_uint32_t. The same zero gives "i" here and "u" in the next call.
  DBusMessagePtr text =
      methodCall("/a", "org.a11y.atspi.Text", "GetText", dbus_int32_t{0}, dbus_int32_t{-1});
  DBusMessagePtr extents =
      methodCall("/a", "org.a11y.atspi.Component", "GetExtents", dbus_uint32_t{0});
  ASSERT_TRUE(text);
  ASSERT_TRUE(extents);
  EXPECT_STREQ(dbus_message_get_signature(text.get()), "ii");
  EXPECT_STREQ(dbus_message_get_signature(extents.get()), "u");
  // Both variables start with values other than the expected 0 and -1, so the checks below cannot
  // pass on values that were never written.
  dbus_int32_t start = 1;
  dbus_int32_t end = 0;
  ASSERT_TRUE(dbus_message_get_args(text.get(), nullptr, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32,
                                    &end, DBUS_TYPE_INVALID));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, -1);
}

}  // namespace
}  // namespace deskhand::platform::linux_desktop
