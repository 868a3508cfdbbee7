// The hand-over in pieces on X11, driven by scripts of events against a stand-in for the X
// server that keeps windows, their properties and the events selected on them, and queues the
// events a real server would send.

#include "platform/x11_selection.h"

#ifdef QUILLORN_X11

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillorn {
namespace {

using os::X11Property;
using Clock = std::chrono::steady_clock;

// Atoms as the stand-in hands them out.
enum Atom : std::uint32_t {
    // Numbered from 100, clear of the predefined atoms, which end at 68. STRING and PRIMARY keep
    // the protocol's own numbers, as a client uses them without asking the server for them.
    Clipboard = 100,
    Utf8String,
    TextPlain,
    TextPlainUtf8,
    Incr,
    Multiple,
    AtomPair,
    StringAtom = XCB_ATOM_STRING,
    Primary = XCB_ATOM_PRIMARY,
    PropA = 200,
    PropB,
    PropList,
};
// The base number the server reports for XFixes. A change of selection owner is the extension's
// first event, so OwnerChanged sends this number with nothing added.
constexpr std::uint8_t XFixesEvent = 87;
// Property changes tell of a reader deleting a piece, which asks for the next one; structure
// events tell of its window being destroyed.
constexpr std::uint32_t Watching = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// One request of 28 + 64 bytes: pieces of 64 bytes, so small texts take many.
constexpr std::size_t Piece = 64;

// The defaults matter: looking up an unknown id through operator[] creates a window that exists
// and has no events selected. The one mask stands for the whole client, so Qt's selections and the
// transfers' overwrite each other here.
struct Window {
    bool exists = true;
    std::uint32_t mask = 0;
    std::map<std::uint32_t, X11Property> properties;
};

// The arguments of one SendSelectionNotify. A property of XCB_NONE means that the request was
// refused.
struct Notify {
    std::uint32_t requestor, selection, target, property, time;
};

// Requests take effect at once, but the events they cause only wait in the queue until World::Pump
// delivers them. A script can therefore look at the state between a change and the moment the
// transfers hear of it.
class FakeServer : public os::X11Server {
public:
    std::map<std::uint32_t, Window> windows;
    std::vector<Notify> notifies;
    // Events as the server would queue them for this client, in order.
    std::deque<std::vector<char>> events;

    // Answers in the order of the names asked for. A name absent from the table throws from at(),
    // so any further atom the transfers ask for needs an entry here.
    std::vector<std::uint32_t> Atoms(const std::vector<std::string_view>& names) override {
        const std::map<std::string_view, std::uint32_t> known = {
            {"CLIPBOARD", Clipboard},
            {"UTF8_STRING", Utf8String},
            {"text/plain", TextPlain},
            {"text/plain;charset=utf-8", TextPlainUtf8},
            {"INCR", Incr},
            {"MULTIPLE", Multiple},
            {"ATOM_PAIR", AtomPair}};
        std::vector<std::uint32_t> atoms;
        for (std::string_view name : names)
            atoms.push_back(known.at(name));
        return atoms;
    }
    std::size_t MaximumRequestBytes() override { return 28 + Piece; }
    std::uint8_t XFixesFirstEvent() override { return XFixesEvent; }
    std::optional<std::uint32_t> EventMask(std::uint32_t window) override {
        const Window& w = windows[window];
        return w.exists ? std::optional(w.mask) : std::nullopt;
    }
    // Replaces the mask, as X does, rather than adding to it: a caller that wants to keep earlier
    // selections has to merge them in itself.
    void SelectEvents(std::uint32_t window, std::uint32_t mask) override {
        if (windows[window].exists)
            windows[window].mask = mask;
    }
    // Replaces the old value. The count is in items of the given format, not bytes: 6 items of
    // format 32 are 24 bytes, while 64 items of format 8 are 64. On a destroyed window nothing is
    // stored and no event follows.
    void ChangeProperty(std::uint32_t window, std::uint32_t property, std::uint32_t type,
                        std::uint8_t format, const void* data, std::uint32_t items) override {
        Window& w = windows[window];
        if (!w.exists)
            return;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        w.properties[property] = {type, format, {bytes, bytes + items * (format / 8)}};
        PropertyEvent(window, property, XCB_PROPERTY_NEW_VALUE);
    }
    // Returns a copy and leaves the property in place. Deleting it is a separate step, since it is
    // the deletion that asks for the next piece.
    std::optional<X11Property> GetProperty(std::uint32_t window, std::uint32_t property) override {
        const Window& w = windows[window];
        const auto it = w.properties.find(property);
        if (!w.exists || it == w.properties.end())
            return std::nullopt;
        return it->second;
    }
    void SendSelectionNotify(std::uint32_t requestor, std::uint32_t selection, std::uint32_t target,
                             std::uint32_t property, std::uint32_t time) override {
        notifies.push_back({requestor, selection, target, property, time});
    }
    void Flush() override {}

    // What another client (the reader) does, and what the server tells us of it.
    void Delete(std::uint32_t window, std::uint32_t property) {
        // Deleting a property that is not there queues nothing, so an idle reader cannot ask for a
        // piece by accident.
        if (windows[window].properties.erase(property) != 0)
            PropertyEvent(window, property, XCB_PROPERTY_DELETE);
    }
    void Destroy(std::uint32_t window) {
        Window& w = windows[window];
        // The window stays in the map, marked as gone, so that later requests to it fail instead
        // of creating it afresh. The properties go without events of their own; only the
        // destruction is reported, and only if it was selected.
        w.exists = false;
        w.properties.clear();
        if (w.mask & XCB_EVENT_MASK_STRUCTURE_NOTIFY) {
            xcb_destroy_notify_event_t e{};
            e.response_type = XCB_DESTROY_NOTIFY;
            e.event = e.window = window;
            Queue(e);
        }
    }

    template <class Event> void Queue(const Event& e) {
        // Every core X event takes 32 bytes. Shorter structures are padded with zeros, so a
        // handler may read the full length.
        std::vector<char> bytes(32);
        static_assert(sizeof e <= 32);
        std::memcpy(bytes.data(), &e, sizeof e);
        events.push_back(std::move(bytes));
    }

private:
    void PropertyEvent(std::uint32_t window, std::uint32_t property, std::uint8_t state) {
        // An unselected change is lost for good, not kept for later. The script in which Qt clears
        // the mask depends on this to make a deletion go unnoticed.
        if (!(windows[window].mask & XCB_EVENT_MASK_PROPERTY_CHANGE))
            return;
        xcb_property_notify_event_t e{};
        e.response_type = XCB_PROPERTY_NOTIFY;
        e.window = window;
        e.atom = property;
        e.state = state;
        Queue(e);
    }
};

// A text offered as the clipboard's, read the way the real offer reads it.
os::OfferedText Offer(std::shared_ptr<const std::string> text) {
    // The closure shares ownership of the text, so a transfer under way keeps the old string alive
    // when the clipboard gets another. The position advances with each call: a text of 100 bytes
    // read with a capacity of 64 gives 64, then 36, then 0.
    return {text->size(), [text, at = std::size_t{0}](char* out, std::size_t capacity) mutable {
                const std::size_t n = std::min(capacity, text->size() - at);
                std::memcpy(out, text->data() + at, n);
                at += n;
                return n;
            }};
}

std::string Text(std::size_t size, char first) {
    std::string text(size, ' ');
    // The alphabet repeats every 26 bytes and a piece has 64, so each piece starts 12 letters
    // further on: the first at 'a', the second at 'm'. A piece lost, repeated or out of order
    // therefore shows in the comparison.
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(first + i % 26);
    return text;
}

// One reader: a window and the property it asked the text into.
struct Reader {
    // Window and property come first so that a script can write {W1, PropA} for the ordinary case:
    // UTF8_STRING from the clipboard, with no timestamp.
    std::uint32_t window;
    std::uint32_t property; // None: an obsolete client, which names none
    std::uint32_t target = Utf8String;
    std::uint32_t selection = Clipboard;
    std::uint32_t time = XCB_CURRENT_TIME;
};

// What a script runs against: the transfers over the stand-in, the offer of each selection,
// and what each reader has received so far.
class World {
public:
    // Owned by the transfers, which receive it in the constructor; this pointer is for the scripts
    // to reach in and is valid as long as they are.
    FakeServer* server;
    os::X11TextTransfers transfers;
    // Looked up when the transfers ask for an offer, so a script may replace either text at any
    // time. A null pointer means that nothing is offered.
    std::shared_ptr<const std::string> clipboard, primary;
    // For window 1001 and property 200 the key is 1001200. Properties must stay below 1000, or two
    // readers could share a key.
    std::map<std::uint32_t, std::string> received; // by window * 1000 + property
    // True once the reader has taken an empty piece, which marks the end of the text.
    std::map<std::uint32_t, bool> complete;
    std::vector<bool> handled; // Handle's answer to each request

    World() : World(std::make_unique<FakeServer>()) {}

    // The function captures this World and must not outlive it. Any selection other than the
    // clipboard is answered with the primary text.
    os::FindOffer Offers() {
        return [this](os::X11Selection s) -> std::optional<os::OfferedText> {
            const auto& text = s == os::X11Selection::Clipboard ? clipboard : primary;
            if (!text)
                return std::nullopt;
            return Offer(text);
        };
    }

    // Delivers the queued events, as the event loop does.
    void Pump() {
        // Handling an event may queue more, so the loop runs until the queue is empty. The event
        // is copied and removed first, because removing it would destroy the bytes that Handle is
        // reading.
        while (!server->events.empty()) {
            const std::vector<char> e = server->events.front();
            server->events.pop_front();
            transfers.Handle(e.data(), Offers());
        }
    }

    void Ask(const Reader& r) {
        xcb_selection_request_event_t e{};
        e.response_type = XCB_SELECTION_REQUEST;
        e.time = r.time;
        e.requestor = r.window;
        e.selection = r.selection;
        e.target = r.target;
        e.property = r.property;
        server->windows[r.window]; // the reader's window exists
        // Handed over directly instead of through the queue, because Pump discards the answer that
        // tells whether the request was taken.
        handled.push_back(transfers.Handle(&e, Offers()));
        Pump();
    }

    // The reader takes what the property holds (the size first, then each piece) and deletes
    // it to ask for more, as long as a piece is there.
    bool Take(std::uint32_t window, std::uint32_t property) {
        const std::optional<X11Property> value = server->GetProperty(window, property);
        if (!value)
            return false;
        // The first value is of type INCR and announces the transfer without carrying text.
        // Deleting it brings the first piece, so two calls of Take yield one piece of text.
        if (value->type != Incr) {
            std::string& text = received[window * 1000 + property];
            text.append(value->bytes.begin(), value->bytes.end());
            complete[window * 1000 + property] = value->bytes.empty();
        }
        // The deletion has to come before Pump: its event makes the transfers write the next
        // piece, which is then in place when Take returns.
        server->Delete(window, property);
        Pump();
        return true;
    }
    void TakeAll(std::uint32_t window, std::uint32_t property) {
        // Ends on the empty piece or when no property is there, so a transfer that stalls fails
        // the comparison afterwards instead of hanging the test.
        while (!complete[window * 1000 + property] && Take(window, property)) {
        }
    }
    // The prefix makes a text without its closing empty piece differ from the expected one, even
    // if all its bytes arrived. A reader that was refused gets the prefix alone.
    std::string Received(std::uint32_t window, std::uint32_t property) {
        return complete[window * 1000 + property]
                   ? received[window * 1000 + property]
                   : "(incomplete) " + received[window * 1000 + property];
    }

    void OwnerChanged(std::uint32_t selection, std::uint32_t time) {
        // Laid out like the XFixes selection event. The time of the event is 5 later than the time
        // of ownership, so a handler that took the wrong field would refuse a request made exactly
        // at the moment of ownership.
        struct {
            std::uint8_t responseType, subtype;
            std::uint16_t sequence;
            std::uint32_t window, owner, selection, timestamp, selectionTimestamp;
        } e{XFixesEvent, 0, 0, 1, 2, selection, time + 5, time};
        server->Queue(e);
        Pump();
    }

    // Pretends that time has passed, without sleeping. Calls do not add up: each counts from the
    // present moment, so 500 ms followed by 1500 ms reaches 1.5 seconds, not 2.
    void Later(std::chrono::milliseconds by) { transfers.DropStalled(Clock::now() + by); }

private:
    // The raw pointer must be taken before the server is moved away. Members are initialised in
    // the order of their declaration, so `server` has to stay declared before `transfers`.
    explicit World(std::unique_ptr<FakeServer> fake)
        : server(fake.get()), transfers(std::move(fake)) {}
};

constexpr std::uint32_t W1 = 1001, W2 = 1002;

// 327 bytes: five full pieces and a rest of 7, so the last piece with text is a short one.
const std::string Large = Text(5 * Piece + 7, 'a');
// 193 bytes, three full pieces and one byte, in capitals so that a mix-up with the other text
// shows at once. Being shorter, it also finishes first when both are read in turns.
const std::string Other = Text(3 * Piece + 1, 'A');

// Each script ends with what every reader has received, which requests were taken, whether a
// transfer is still running and the events left selected on each window.
struct Script {
    const char* name;
    std::function<void(World&)> run;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> received;
    // The masks expected at the end. A window not listed is not checked, such as one that was
    // destroyed.
    std::map<std::uint32_t, std::uint32_t> masksAfter;
};

TEST(X11TextTransfers, Scripts) {
    using std::chrono::milliseconds;
    const Script scripts[] = {
        {"one reader, the whole text in pieces, the window's events as they were",
         [](World& w) {
             w.server->windows[W1].mask = XCB_EVENT_MASK_EXPOSURE;
             w.Ask({W1, PropA});
             // While the transfer runs, its events are added to those already selected; afterwards
             // the exposure events alone must remain.
             EXPECT_EQ(w.server->windows[W1].mask, XCB_EVENT_MASK_EXPOSURE | Watching);
             w.TakeAll(W1, PropA);
         },
         {{{W1, PropA}, Large}},
         {{W1, XCB_EVENT_MASK_EXPOSURE}}},
        {"text/plain;charset=utf-8 and text/plain as UTF8_STRING",
         [](World& w) {
             w.Ask({W1, PropA, TextPlainUtf8});
             w.Ask({W1, PropB, TextPlain});
             // Each piece bears the form asked for.
             w.Take(W1, PropA);
             // Both INCR announcements are gone by now, so the types checked next are those of the
             // first pieces.
             w.Take(W1, PropB);
             EXPECT_EQ(w.server->GetProperty(W1, PropA).value().type, TextPlainUtf8);
             EXPECT_EQ(w.server->GetProperty(W1, PropB).value().type, TextPlain);
             w.TakeAll(W1, PropA);
             w.TakeAll(W1, PropB);
         },
         {{{W1, PropA}, Large}, {{W1, PropB}, Large}},
         {{W1, 0}}},
        {"an obsolete client names no property: the target's name carries the text",
         [](World& w) {
             w.Ask({W1, XCB_NONE});
             EXPECT_EQ(w.server->notifies.at(0).property, Utf8String);
             w.TakeAll(W1, Utf8String);
         },
         {{{W1, Utf8String}, Large}},
         {{W1, 0}}},
        {"two readers and two properties on one window, taking turns; the window watched until "
         "both end",
         [](World& w) {
             w.primary = std::make_shared<const std::string>(Other);
             w.Ask({W1, PropA});
             w.Ask({W1, PropB, Utf8String, Primary});
             w.Ask({W2, PropA});
             // The shorter text needs six turns: the announcement, four pieces and the empty one.
             // By then the longer one still has its last 7 bytes to come, so the window must stay
             // watched.
             while (!w.complete[W1 * 1000 + PropB]) {
                 w.Take(W1, PropA);
                 w.Take(W1, PropB);
                 w.Take(W2, PropA);
             }
             // One reader of the window done, the other still reading.
             EXPECT_EQ(w.server->windows[W1].mask, Watching);
             w.TakeAll(W1, PropA);
             w.TakeAll(W2, PropA);
         },
         {{{W1, PropA}, Large}, {{W1, PropB}, Other}, {{W2, PropA}, Large}},
         {{W1, 0}, {W2, 0}}},
        {"the reader's window destroyed mid-transfer: dropped at once, the other goes on",
         [](World& w) {
             w.Ask({W1, PropA});
             w.Ask({W2, PropA});
             w.Take(W1, PropA);
             w.Take(W1, PropA);
             w.server->Destroy(W1);
             w.Pump();
             w.TakeAll(W2, PropA);
             EXPECT_FALSE(w.transfers.Busy());
         },
         {{{W1, PropA}, "(incomplete) " + Large.substr(0, Piece)}, {{W2, PropA}, Large}},
         {{W2, 0}}},
        {"the offered text replaced mid-transfer: the reader gets the text it asked for, the "
         "next reader the new one",
         [](World& w) {
             w.Ask({W1, PropA});
             w.Take(W1, PropA);
             w.Take(W1, PropA);
             // Only the offer for later requests changes; the running transfer still reads from
             // the string it was given.
             w.clipboard = std::make_shared<const std::string>(Other);
             w.Ask({W2, PropA});
             w.TakeAll(W1, PropA);
             w.TakeAll(W2, PropA);
         },
         {{{W1, PropA}, Large}, {{W2, PropA}, Other}},
         {{W1, 0}, {W2, 0}}},
        {"Qt's own transfer to the same window starts after ours and outlasts it: its events "
         "stay selected",
         [](World& w) {
             w.Ask({W1, PropA});
             w.Take(W1, PropA);
             // Qt selects property changes alone, as its transfer of another form starts.
             w.server->windows[W1].mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
             // Deletions are still reported, so the transfer runs to its end. It must then leave
             // Qt's mask alone, although the window had no events selected when it began.
             w.TakeAll(W1, PropA);
         },
         {{{W1, PropA}, Large}},
         {{W1, XCB_EVENT_MASK_PROPERTY_CHANGE}}},
        {"Qt's own transfer to the same window ends while ours runs and clears its events: ours "
         "looks again and goes on",
         [](World& w) {
             w.Ask({W1, PropA});
             w.Take(W1, PropA);
             w.server->windows[W1].mask = 0;
             // The reader deletes the property; no one is told.
             w.Take(W1, PropA);
             // Half a second is too short for the transfer to check for itself whether the piece
             // was taken, so the property stays empty.
             w.Later(milliseconds(500));
             EXPECT_FALSE(w.server->GetProperty(W1, PropA)) << "looked again too soon";
             // After a second and a half it finds the property gone, writes the next piece without
             // having had an event, and selects its events again.
             w.Later(milliseconds(1500));
             ASSERT_TRUE(w.server->GetProperty(W1, PropA));
             EXPECT_EQ(w.server->windows[W1].mask, Watching);
             w.TakeAll(W1, PropA);
         },
         {{{W1, PropA}, Large}},
         {{W1, 0}}},
        {"a request older than our ownership is refused; one made since, or at CurrentTime, "
         "is served",
         [](World& w) {
             w.OwnerChanged(Clipboard, 5000);
             w.Ask({W1, PropA, Utf8String, Clipboard, 4999});
             // A refusal is an answer too: the request counts as handled, so that the caller does
             // not reply a second time.
             EXPECT_EQ(w.handled.back(), true);
             EXPECT_EQ(w.server->notifies.back().property, XCB_NONE);
             EXPECT_FALSE(w.server->GetProperty(W1, PropA));
             // A request at exactly the time of ownership counts as made since.
             w.Ask({W1, PropB, Utf8String, Clipboard, 5000});
             w.Ask({W2, PropA, Utf8String, Clipboard, XCB_CURRENT_TIME});
             w.TakeAll(W1, PropB);
             w.TakeAll(W2, PropA);
             // Told directly, and across the wrap of the server's clock.
             w.transfers.OwnershipTaken(os::X11Selection::Primary, 0xFFFFFF00u);
             w.primary = w.clipboard;
             // The clock has 32 bits and wraps: 0x10 comes 0x110, or 272, milliseconds after
             // 0xFFFFFF00, though it is the smaller number. Below, 0xFFFFFE00 lies 256 before it
             // and is refused.
             w.Ask({W2, PropB, Utf8String, Primary, 0x10});
             w.TakeAll(W2, PropB);
             w.Ask({W1, PropA, Utf8String, Primary, 0xFFFFFE00u});
             EXPECT_EQ(w.server->notifies.back().property, XCB_NONE);
         },
         {{{W1, PropA}, "(incomplete) "},
          {{W1, PropB}, Large},
          {{W2, PropA}, Large},
          {{W2, PropB}, Large}},
         {{W1, 0}, {W2, 0}}},
        {"MULTIPLE of our text's forms: each pair its own transfer, a pair without a property "
         "refused in the list",
         [](World& w) {
             // Pairs of target and property. The last one names no property and so cannot be
             // served.
             const std::uint32_t pairs[] = {Utf8String, PropA,     TextPlainUtf8,
                                            PropB,      TextPlain, XCB_NONE};
             w.server->ChangeProperty(W1, PropList, AtomPair, 32, pairs, 6);
             w.server->events.clear();
             w.Ask({W1, PropList, Multiple});
             EXPECT_TRUE(w.handled.back());
             const Notify n = w.server->notifies.back();
             EXPECT_EQ(n.target, Multiple);
             EXPECT_EQ(n.property, PropList);
             const std::uint32_t* back = reinterpret_cast<const std::uint32_t*>(
                 w.server->windows[W1].properties[PropList].bytes.data());
             // The list comes back unchanged: a refused pair is marked by a property of None,
             // which the third pair held from the start.
             EXPECT_EQ(std::vector<std::uint32_t>(back, back + 6),
                       std::vector<std::uint32_t>(std::begin(pairs), std::end(pairs)));
             // The single | is deliberate: || would skip the second reader whenever the first got
             // something, and the two would not take turns.
             while (w.Take(W1, PropA) | w.Take(W1, PropB)) {
             }
         },
         {{{W1, PropA}, Large}, {{W1, PropB}, Large}},
         {{W1, 0}}},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // A fresh World for each script, so no transfer, mask or ownership time carries over to
        // the next.
        World w;
        w.clipboard = std::make_shared<const std::string>(Large);
        // A failed ASSERT inside a script leaves only that script's function; the checks below
        // still run.
        script.run(w);
        for (const auto& [reader, text] : script.received)
            EXPECT_EQ(w.Received(reader.first, reader.second), text)
                << "window " << reader.first << ", property " << reader.second;
        for (const auto& [window, mask] : script.masksAfter)
            EXPECT_EQ(w.server->windows[window].mask, mask) << "window " << window;
        EXPECT_FALSE(w.transfers.Busy());
    }
}

// What stays with the caller (Qt): other forms, other selections, small texts, texts not ours,
// and a MULTIPLE that asks for anything else too.
TEST(X11TextTransfers, LeavesToTheCallerWhatItDoesNotHandOverInPieces) {
    struct Case {
        const char* name;
        Reader reader;
        std::size_t size;
        std::vector<std::uint32_t> multiple;
    };
    const Case cases[] = {
        {"STRING", {W1, PropA, StringAtom}, Large.size(), {}},
        {"another selection", {W1, PropA, Utf8String, 555}, Large.size(), {}},
        {"a text of one piece", {W1, PropA}, Piece, {}},
        {"not our text", {W1, PropA}, 0, {}},
        {"MULTIPLE with STRING too",
         {W1, PropList, Multiple},
         Large.size(),
         {Utf8String, PropA, StringAtom, PropB}},
        {"MULTIPLE without its list", {W1, PropList, Multiple}, Large.size(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // A size of 0 leaves the pointer null, which means no offer at all rather than an empty
        // text.
        if (c.size != 0)
            w.clipboard = std::make_shared<const std::string>(Text(c.size, 'a'));
        // Without a list the property is never written, which is the case of a MULTIPLE that lacks
        // its pairs.
        if (!c.multiple.empty())
            w.server->ChangeProperty(W1, PropList, AtomPair, 32, c.multiple.data(),
                                     static_cast<std::uint32_t>(c.multiple.size()));
        w.server->events.clear();
        w.Ask(c.reader);
        // False leaves the reply to the caller, so the transfers must not have left any trace: no
        // notification, no selected events, no transfer.
        EXPECT_FALSE(w.handled.back());
        EXPECT_TRUE(w.server->notifies.empty());
        EXPECT_EQ(w.server->windows[W1].mask, 0u);
        EXPECT_FALSE(w.transfers.Busy());
    }
}

TEST(X11TextTransfers, AReaderThatStopsAskingIsLetGoAfterThePatience) {
    World w;
    w.clipboard = std::make_shared<const std::string>(Large);
    w.Ask({W1, PropA});
    // Takes only the announcement, so the first piece now lies in the property unread.
    w.Take(W1, PropA);
    // True means that a transfer is still running. Two seconds is beyond the point where a
    // transfer looks again, but a piece not yet taken is no reason to give up on the reader.
    EXPECT_TRUE(w.transfers.DropStalled(Clock::now() + std::chrono::seconds(2)));
    EXPECT_FALSE(w.transfers.DropStalled(Clock::now() + os::X11TextTransfers::Patience +
                                         std::chrono::seconds(1)));
    // Letting the reader go also restores the events of its window, which still exists.
    EXPECT_EQ(w.server->windows[W1].mask, 0u);
}

} // namespace
} // namespace quillorn

#endif
