/*
 * Checks the deferred event path of the UI library: triggerEvent puts a call into the queue of the
 * receiver's dataset, and processEvents later runs the bound handlers in order. Most tests share a
 * fixture with one loaded dataset and two probe objects, bind handlers that append to a string
 * log, raise events, run a step and compare the log. A trigger is refused when the receiver has no
 * dataset or no handler for the name. Several tests let a handler unbind itself, destroy its
 * receiver or delete the dataset while its own call is running. Focus changes and modal objects
 * come last, as both act through the same queue.
 */
#include "tarvoui/animator.h"
#include "tarvoui/dataset.h"
#include "tarvoui/label.h"
#include "tarvoui/object.h"
#include "tarvoui/scrollarea.h"
#include "tarvoui/tarvoui.h"
#include "tarvoui/togglebutton.h"
#include "tarvoui/testing/uitesting.h"
#include "yktypes/testing/logcapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarvoui;
using tarvoui::testing::FunctionEvent;
using tarvoui::testing::recordTo;

namespace {

// Remembers the event names passed to notifyEvent. This path does not wait for the queue: the
// focus test finds the name in heard before processEvents has run.
class EventProbe : public Object {
public:
    explicit EventProbe(const ystr& name) : Object(name, vtypes::Rectangle(0, 0, 10, 10)) {}
    void notifyEvent(const ystr& type, EventInfo*) override { heard.push_back(type); }
    std::vector<std::string> heard;
};

class EventsTest : public tarvoui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        dataset = new Dataset("", "events");
        dataset->load();  // owns what is registered from now on
        a = new EventProbe("a");
        b = new EventProbe("b");
        dataset->registerObjects(a);
        dataset->registerObjects(b);
    }
    Dataset* dataset = nullptr;
    // The dataset owns both probes once they are registered, so a test that destroys one through
    // destroyObjects sets its pointer to null and leaves it alone afterwards.
    EventProbe* a = nullptr;
    EventProbe* b = nullptr;
    std::vector<std::string> log;
};

TEST_F(EventsTest, TriggerQueuesAndTheQueueRunsInOrderWithFollowUpsInTheSamePass) {
    a->registerEvent("Click", recordTo(log, "a.Click"));
    // "Again" is raised while the step is running, so it goes behind the calls already waiting yet
    // still runs in the same pass. That puts a.Again last, after b.KeyDown.
    b->registerEvent("Click", new FunctionEvent([this](EventInfo*) {
        log.push_back("b.Click");
        a->triggerEvent("Again", nullptr);
    }));
    a->registerEvent("Again", recordTo(log, "a.Again"));
    b->registerEvent("KeyDown", recordTo(log, "b.KeyDown"));

    EXPECT_TRUE(b->triggerEvent("Click", nullptr));
    EXPECT_TRUE(a->triggerEvent("Click", nullptr));
    EXPECT_TRUE(b->triggerEvent("KeyDown", 13));
    // No handler is bound to this name, so the trigger returns false and adds nothing to the
    // expected log.
    EXPECT_FALSE(a->triggerEvent("Unbound", nullptr));
    EXPECT_TRUE(log.empty()) << "raising runs nothing";

    tarvoui::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"b.Click", "a.Click", "b.KeyDown", "a.Again"}));
    EXPECT_EQ(dataset->getQueuedCallbackCount(), 0u);
}

// A dataset that tells how many blocks its queue holds.
class QueueBlocks : public Dataset {
public:
    using Dataset::Dataset;
    // Lets a test compare the size of the queue's storage between two steps of equal length, which
    // the count of waiting calls cannot show.
    std::size_t blocks() const { return eventQueue.size(); }
};

// A handler that raises its own event again ends the step after maxRaisedCallsPerStep of the calls
// raised meanwhile, with one warning; the rest run in the next step, and the queue does not grow.
TEST_F(EventsTest, AHandlerRaisingItsOwnEventIsCappedPerStepAndTheRestRunsNext) {
    constexpr int cap = int(Dataset::maxRaisedCallsPerStep);
    auto* queue = new QueueBlocks("", "echo");
    queue->load();
    auto* echo = new EventProbe("echo");
    queue->registerObjects(echo);
    int calls = 0;
    // With a cap of 1000, for example, the chain is 2500 calls: the first step ends at 1001, the
    // second at 2002 and the third at 2500. Two steps hit the cap and the last one ends by itself.
    const int chain = 2 * cap + cap / 2;  // the handler stops raising after this many calls
    echo->registerEvent("Ping", new FunctionEvent([&](EventInfo*) {
        if (++calls < chain)
            echo->triggerEvent("Ping", nullptr);
    }));
    echo->triggerEvent("Ping", nullptr);
    yktypes::testing::LogCapture capture("tarvoui");

    queue->processEvents();
    EXPECT_EQ(calls, cap + 1) << "the call waiting at the start and the raised ones up to the cap";
    // Each Ping queues at most one successor, so just one call is left over when the cap stops the
    // step.
    EXPECT_EQ(queue->getQueuedCallbackCount(), 1u);
    EXPECT_EQ(capture.count(ystr::format("WARNING: Dataset 'echo': %d events raised by event handlers ran in one "
                                         "step; the remaining 1 wait for the next one",
                                         cap)),
              1);
    // Taken after the first capped step. The second step runs equally many calls, so the number
    // must not rise if used blocks are recycled.
    const std::size_t blocks = queue->blocks();

    queue->processEvents();
    // The left-over call now counts as waiting at the start and not as raised, so this step again
    // runs cap + 1 calls.
    EXPECT_EQ(calls, 2 * cap + 2);
    EXPECT_EQ(queue->blocks(), blocks) << "the blocks that ran are used again";
    EXPECT_EQ(capture.countContaining("events raised by event handlers"), 2);

    queue->processEvents();
    EXPECT_EQ(calls, chain);
    EXPECT_EQ(queue->getQueuedCallbackCount(), 0u);
    // The third step has fewer raised calls than the cap allows, so the count of warnings stays at
    // two.
    EXPECT_EQ(capture.countContaining("events raised by event handlers"), 2);
    // The handler bound in this dataset refers to locals of the test, so the dataset must not run
    // again after the test returns.
    delete queue;
}

TEST_F(EventsTest, EveryTriggerFormFillsItsRecord) {
    std::vector<EventInfo> seen;
    // Copies the record, because the checks come after the step and a record is only kept whole
    // until its handler returns.
    a->registerEvent("E", new FunctionEvent([&seen](EventInfo* info) { seen.push_back(*info); }));
    int user = 0;
    // The call with 66 passes no position and is expected to carry this cursor position, (3, 4),
    // while the call with 65 keeps the (7, 8) it was given.
    tarvoui::setCursorPosition(vtypes::Vector2(3, 4));
    a->triggerEvent("E", &user);
    a->triggerEvent("E", "text", &user);
    a->triggerEvent("E", 2, "button", &user);
    a->triggerEvent("E", 65, vtypes::Vector2(7, 8), "key", &user);
    a->triggerEvent("E", 66, "cursor");
    a->triggerEvent("E", 67);
    dataset->processEvents();
    ASSERT_EQ(seen.size(), 6u);
    // For an event raised on a plain object, these three pointers name that object and the
    // animator and dataset fields stay null. An event raised on a dataset fills the dataset field
    // instead, as a later test checks.
    for (const EventInfo& info : seen) {
        EXPECT_EQ(info.receiver, a);
        EXPECT_EQ(info.object, a);
        EXPECT_EQ(info.baseObject, a);
        EXPECT_EQ(info.animator, nullptr);
        EXPECT_EQ(info.dataset, nullptr);
    }
    EXPECT_EQ(seen[0].userData, &user);
    EXPECT_EQ(std::string(seen[1].string), "text");
    EXPECT_EQ(seen[2].buttonCode, 2);
    EXPECT_EQ(seen[3].keyCode, 65);
    EXPECT_EQ(seen[3].position, vtypes::Vector2(7, 8));
    EXPECT_EQ(seen[4].position, vtypes::Vector2(3, 4));
    EXPECT_EQ(std::string(seen[4].string), "cursor");
    EXPECT_EQ(seen[5].keyCode, 67);
    // Arguments left out of the trigger arrive as null user data and an empty string.
    EXPECT_EQ(seen[5].userData, nullptr);
    EXPECT_EQ(std::string(seen[5].string), "");
}

// A carrier whose class widens one event form, as engine objects do.
template <class Carrier>
class Overheard : public Carrier {
public:
    explicit Overheard(const ystr& name) : Carrier(name, vtypes::Rectangle(0, 0, 10, 10)) {}
    using Carrier::triggerEvent;
    // Declaring this one form would hide the other overloads of the base, hence the
    // using-declaration above. The override notes the name and then forwards, so queueing works as
    // it does in the plain carrier.
    bool triggerEvent(const ystr& type, void* userData) override {
        heard.push_back(type);
        return Carrier::triggerEvent(type, userData);
    }
    std::vector<std::string> heard;
};

TEST_F(EventsTest, CarriedPartsRaiseOnTheCarrierThroughItsOwnForms) {
    auto* label = new Overheard<Label>("label");
    auto* text = new Overheard<TextImageButton>("text");
    auto* area = new Overheard<ScrollArea>("area");
    // The two records answer different questions: heard shows that the call went through the
    // carrier's override, queuedOn shows which receiver the queued call was stored with.
    std::vector<EventReceiver*> queuedOn;
    auto recordReceiver = [&queuedOn](EventInfo* info) { queuedOn.push_back(info->receiver); };
    for (Object* carrier : std::vector<Object*>{label, text, area}) {
        dataset->registerObjects(carrier);
        for (const char* type : {"TextChanged", "Probe"})
            carrier->registerEvent(type, new FunctionEvent(recordReceiver));
    }
    // The calls go in through a pointer to a base part, yet must reach the override of the whole
    // object. If a part raised on its own, heard would stay empty.
    static_cast<LabelBase*>(label)->setText("one");
    static_cast<LabelBase*>(text)->setText("two");
    EXPECT_TRUE(static_cast<ButtonBase*>(text)->triggerEvent("Probe", nullptr));
    EXPECT_TRUE(static_cast<ButtonBase*>(area)->triggerEvent("Probe", nullptr));
    dataset->processEvents();
    EXPECT_EQ(label->heard, (std::vector<std::string>{"TextChanged"}));
    EXPECT_EQ(text->heard, (std::vector<std::string>{"TextChanged", "Probe"}));
    EXPECT_EQ(area->heard, (std::vector<std::string>{"Probe"}));
    // The text button appears twice because it has both parts: once for setText through its label
    // part, once for Probe through its button part.
    EXPECT_EQ(queuedOn, (std::vector<EventReceiver*>{label, text, text, area}));
}

TEST_F(EventsTest, DatasetEventsQueueOnTheDatasetItself) {
    EventInfo* seen = nullptr;
    dataset->registerEvent("Loaded", new FunctionEvent([&seen](EventInfo* info) {
        EXPECT_EQ(info->dataset, info->receiver);
        seen = info;
    }));
    EXPECT_TRUE(dataset->triggerEvent("Loaded", nullptr));
    dataset->processEvents();
    // The pointer only shows that the handler ran. It must not be dereferenced here, since the
    // record is not promised to last beyond the handler.
    EXPECT_NE(seen, nullptr);
}

TEST_F(EventsTest, DeprecatedNameIsBoundUnderTheCurrentNameWithAWarning) {
    yktypes::testing::LogCapture capture("tarvoui");
    EXPECT_TRUE(a->registerEvent("OnDelayEnd", recordTo(log, "delay")));
    EXPECT_TRUE(capture.hasLine("WARNING: The event 'OnDelayEnd' is deprecated. Used 'DelayExpired' instead."));
    // Only binding translates the old name. Raising it finds no handler, because the binding is
    // stored under DelayExpired.
    EXPECT_FALSE(a->triggerEvent("OnDelayEnd", nullptr));
    EXPECT_TRUE(a->triggerEvent("DelayExpired", nullptr));
    EXPECT_NE(a->getEvent("DelayExpired"), nullptr);

    // Names are compared exactly: another letter case is just another event name.
    capture.clear();
    EXPECT_TRUE(a->registerEvent("ondelayend", recordTo(log, "other")));
    EXPECT_TRUE(capture.empty());
    // A null handler is refused, so the return value tells whether something was bound.
    EXPECT_FALSE(a->registerEvent("Click", nullptr));
}

TEST_F(EventsTest, ReplacedOrUnboundHandlersNeverRunTheirQueuedCalls) {
    a->registerEvent("Click", recordTo(log, "first"));
    a->triggerEvent("Click", nullptr);
    b->registerEvent("Click", recordTo(log, "b"));
    b->triggerEvent("Click", nullptr);
    a->triggerEvent("Click", nullptr);
    // At this point the queue holds first, b, first. Replacing the handler takes out both calls of
    // the first one, and the trigger that follows queues second behind b.
    a->registerEvent("Click", recordTo(log, "second"));
    a->triggerEvent("Click", nullptr);
    dataset->processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "second"}));

    log.clear();
    a->triggerEvent("Click", nullptr);
    EXPECT_TRUE(a->unregisterEvent("Click"));
    // The binding is already gone, so a second unbind reports false.
    EXPECT_FALSE(a->unregisterEvent("Click"));
    dataset->processEvents();
    EXPECT_TRUE(log.empty());

    // Binding the very handler that is bound keeps it.
    Event* kept = recordTo(log, "kept");
    a->registerEvent("Key", kept);
    EXPECT_TRUE(a->registerEvent("Key", kept));
    a->triggerEvent("Key", nullptr);
    dataset->processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"kept"});
}

TEST_F(EventsTest, RemoveQueuedCallbacksTakesEveryEntryOfOneEventAndKeepsTheOrderOfTheRest) {
    a->registerEvent("A", recordTo(log, "A"));
    b->registerEvent("B1", recordTo(log, "B1"));
    b->registerEvent("B2", recordTo(log, "B2"));
    a->triggerEvent("A", nullptr);
    b->triggerEvent("B1", nullptr);
    a->triggerEvent("A", nullptr);
    b->triggerEvent("B2", nullptr);
    a->triggerEvent("A", nullptr);
    // The queue is A, B1, A, B2, A, so the entries to remove sit at the front, in the middle and
    // at the end. B1 and B2 stay, in that order.
    dataset->removeQueuedCallbacks(a->getEvent("A"));
    // A null event matches nothing: the count below is still 2.
    dataset->removeQueuedCallbacks(nullptr);
    EXPECT_EQ(dataset->getQueuedCallbackCount(), 2u);
    dataset->processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"B1", "B2"}));
}

TEST_F(EventsTest, AHandlerMayUnbindALaterQueuedHandler) {
    a->registerEvent("First", new FunctionEvent([this](EventInfo*) {
        log.push_back("first");
        // The call for Second is already in the queue that is being run, so unbinding must also
        // reach entries the current step has yet to come to.
        b->unregisterEvent("Second");
    }));
    b->registerEvent("Second", recordTo(log, "second"));
    a->triggerEvent("First", nullptr);
    b->triggerEvent("Second", nullptr);
    dataset->processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
}

TEST_F(EventsTest, DestroyingAReceiverDropsItsQueuedCalls) {
    a->registerEvent("Click", recordTo(log, "a"));
    b->registerEvent("Click", recordTo(log, "b"));
    a->triggerEvent("Click", nullptr);
    b->triggerEvent("Click", nullptr);
    dataset->destroyObjects(a);
    a = nullptr;
    dataset->processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"b"});
}

// A handler may end its own binding while it runs: it still runs to its end with what it captured, and
// the calls queued after it run as usual.
TEST_F(EventsTest, AHandlerThatEndsItsOwnBindingRunsToItsEnd) {
    struct Case {
        const char* name;
        // Ends the binding of the probe it is given, and is called from inside that probe's own
        // Click handler.
        std::function<void(EventProbe*)> end;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"destroyed", [this](EventProbe* p) { dataset->destroyObjects(p); }, {"words of destroyed", "b"}},
        {"unbound", [](EventProbe* p) { p->unregisterEvent("Click"); }, {"words of unbound", "b"}},
        {"replaced",
         [this](EventProbe* p) {
             p->registerEvent("Click", recordTo(log, "replacement"));
             // Raised during the step, so it lands behind b's waiting call and goes to the new
             // handler. This is why the replacement is logged last.
             p->triggerEvent("Click", nullptr);
         },
         {"words of replaced", "b", "replacement"}},
    };
    b->registerEvent("Click", recordTo(log, "b"));
    for (const Case& c : cases) {
        log.clear();
        auto* p = new EventProbe(c.name);
        dataset->registerObjects(p);
        // Long enough to live on the heap, inside the handler.
        const std::string words = std::string("words of ") + c.name;
        // The string is captured by value and read only after the binding has ended. If the
        // handler were freed at once, the log line would read freed memory.
        p->registerEvent("Click", new FunctionEvent([this, p, &c, words](EventInfo*) {
            c.end(p);
            log.push_back(words);
        }));
        p->triggerEvent("Click", nullptr);
        b->triggerEvent("Click", nullptr);
        dataset->processEvents();
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// Deleting the dataset from one of its own handlers ends its event step there; other datasets run theirs.
TEST_F(EventsTest, AHandlerMayDeleteTheDatasetThatRunsIt) {
    auto* doomed = new Dataset("", "doomed");  // runs before "events": datasets go in name order
    doomed->load();
    auto* member = new EventProbe("member");
    doomed->registerObjects(member);
    const std::string words = "the last words of the doomed dataset";
    doomed->registerEvent("Close", new FunctionEvent([this, doomed, words](EventInfo*) {
        // From here on only the handler's own captures may be used. The member's Click was queued
        // behind this call and goes away with the dataset, so it is missing from the log.
        delete doomed;
        log.push_back(words);
    }));
    member->registerEvent("Click", recordTo(log, "member"));
    a->registerEvent("Click", recordTo(log, "a"));
    doomed->triggerEvent("Close", nullptr);
    member->triggerEvent("Click", nullptr);
    a->triggerEvent("Click", nullptr);
    // Runs the step for the whole set of datasets, not just one, because the walk over them must
    // survive an entry vanishing halfway.
    tarvoui::processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{words, "a"}));
    EXPECT_EQ(tarvoui::datasets.count("doomed"), 0u);
}

// The record a handler runs with stays whole until it returns, whatever the handler does to the
// queue meanwhile: queue and drop many calls, run the queue itself, unload or delete the dataset.
TEST_F(EventsTest, AHandlersRecordOutlivesWhatItDoesToTheQueue) {
    struct Case {
        const char* name;
        std::function<void(Dataset*, EventProbe*)> act;
        std::vector<std::string> expected;
        // The number of FollowUp calls expected to have run once the single step is over.
        int followUps;
        bool deletesDataset;
    };
    const std::string text = "a text long enough to live on the heap";
    const Case cases[] = {
        {"grows",
         [](Dataset*, EventProbe* q) {
             // Queues 1400 calls in alternation, and the unbind below then removes every second
             // one. The 700 that remain must fit under the cap for raised calls, as one step has
             // to empty the queue.
             for (int i = 0; i < 700; ++i) {
                 q->triggerEvent("FollowUp", nullptr);
                 q->triggerEvent("Other", nullptr);
             }
             q->unregisterEvent("Other");
         },
         {text, "q"}, 700, false},
        {"nested", [](Dataset* d, EventProbe*) { d->processEvents(); }, {"q", text}, 0, false},
        {"unloads", [](Dataset* d, EventProbe*) { d->unload(); }, {text}, 0, false},
        {"deletes", [](Dataset* d, EventProbe*) { delete d; }, {text}, 0, true},
    };
    for (const Case& c : cases) {
        log.clear();
        int followUps = 0;
        auto* d = new Dataset("", c.name);
        d->load();
        auto* p = new EventProbe("p");
        auto* q = new EventProbe("q");
        d->registerObjects(p);
        d->registerObjects(q);
        // The record is read after the action has run, so its text must still be intact. In the
        // nested case the inner step logs q before this line is reached, which gives the order q,
        // text.
        p->registerEvent("Click", new FunctionEvent([this, &c, d, q](EventInfo* info) {
            c.act(d, q);
            log.push_back(info->string);
        }));
        q->registerEvent("Click", recordTo(log, "q"));
        q->registerEvent("Other", recordTo(log, "other"));
        q->registerEvent("FollowUp", new FunctionEvent([&followUps](EventInfo*) { ++followUps; }));
        p->triggerEvent("Click", text, nullptr);
        q->triggerEvent("Click", nullptr);
        d->processEvents();
        EXPECT_EQ(log, c.expected) << c.name;
        EXPECT_EQ(followUps, c.followUps) << c.name;
        // After the deleting case the pointer dangles, so neither the count nor a second delete
        // may touch it.
        if (!c.deletesDataset) {
            EXPECT_EQ(d->getQueuedCallbackCount(), 0u) << c.name;
            delete d;
        }
    }
}

TEST_F(EventsTest, ReceiverWithoutADatasetRefusesToRaise) {
    // Never registered with a dataset, so there is no queue to put the call in, and the trigger
    // fails although a handler is bound.
    EventProbe loose("loose");
    loose.registerEvent("Click", recordTo(log, "loose"));
    EXPECT_FALSE(loose.triggerEvent("Click", nullptr));
}

TEST_F(EventsTest, FocusMovesWithLossBeforeGain) {
    for (EventProbe* p : {a, b}) {
        const std::string n = p->getName();
        p->registerEvent("FocusGained", recordTo(log, n + ".gained"));
        p->registerEvent("FocusLost", recordTo(log, n + ".lost"));
    }
    a->setFocused(true);
    EXPECT_EQ(dataset->getFocusedObject(), a);
    // Checked before the step on purpose: the probe is notified when the focus changes, while the
    // bound handler waits in the queue.
    EXPECT_EQ(a->heard.back(), "FocusGained");
    EXPECT_EQ(window.keyboardHides, 0);
    b->setFocused(true);
    // The keyboard is hidden once for each loss of focus: one when a gives way to b, one when b
    // regains, one at the first removeFocus. That makes the 3 at the end.
    EXPECT_EQ(window.keyboardHides, 1);
    b->setFocused(true);  // regains: loses and gains again
    a->setFocused(false);  // not focused: nothing
    dataset->processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a.gained", "a.lost", "b.gained", "b.lost", "b.gained"}));
    EXPECT_TRUE(b->isFocused());
    EXPECT_FALSE(a->isFocused());

    log.clear();
    dataset->removeFocus();
    // With nothing focused this call has no effect: no second b.lost and no further keyboard hide.
    dataset->removeFocus();
    dataset->processEvents();
    EXPECT_EQ(log, std::vector<std::string>{"b.lost"});
    EXPECT_EQ(dataset->getFocusedObject(), nullptr);
    EXPECT_EQ(window.keyboardHides, 3);
}

TEST_F(EventsTest, DestroyingTheFocusedObjectClearsTheFocusSilently) {
    a->registerEvent("FocusLost", recordTo(log, "lost"));
    a->setFocused(true);
    dataset->processEvents();
    // Destroying resets the dataset's focus pointer, which would otherwise dangle, and the
    // FocusLost handler does not run.
    dataset->destroyObjects(a);
    a = nullptr;
    dataset->processEvents();
    EXPECT_EQ(dataset->getFocusedObject(), nullptr);
    EXPECT_TRUE(log.empty());
}

}  // namespace

// While a modal object is set, the calls queued for what it lies over wait in their order, and the others
// run past them: the modal object's own parts, a sibling of its band or above, and a receiver outside its
// parent's tree. Unset, or gone, it lets the waiting calls run.
TEST_F(EventsTest, AModalObjectHoldsBackTheCallsOfWhatItLiesOver) {
    auto* layer = new Object("layer", vtypes::Rectangle(0, 0, 100, 100));
    dataset->registerObjects(layer);
    // Builds a probe in the given band under the parent, registers it through the parent and binds
    // a Click handler that logs its name.
    const auto child = [&](Object* parent, const char* name, int band) {
        auto* object = new EventProbe(name);
        object->band = band;
        parent->attachAndRegisterChild(object);
        object->registerEvent("Click", recordTo(log, name));
        return object;
    };
    // The layer holds game in band 0, modal in band 1 and above in band 2; deep lies inside game
    // and part inside modal. Probe a is not in this tree at all.
    Object* game = child(layer, "game", 0);
    Object* deep = child(game, "deep", 0);
    Object* modal = child(layer, "modal", 1);
    Object* part = child(modal, "part", 0);
    Object* above = child(layer, "above", 2);
    a->registerEvent("Click", recordTo(log, "outside"));

    // Unsetting comes first because the second round destroys the modal object, after which it
    // cannot be set again.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "unset");
        log.clear();
        setModalObject(modal);
        // The cast gives the list one element type, as a is an EventProbe pointer and the others
        // are Object pointers. Raising on game twice shows that held calls are kept one by one and
        // not merged.
        for (Object* receiver : {game, deep, part, static_cast<Object*>(a), above, game})
            receiver->triggerEvent("Click", nullptr);
        dataset->processEvents();
        EXPECT_EQ(log, (std::vector<std::string>{"part", "outside", "above"}));
        log.clear();
        // A further step must neither run nor lose the held calls: both for game and the one for
        // deep are still counted.
        dataset->processEvents();
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(dataset->getQueuedCallbackCount(), 3u);

        if (destroy) {
            // Destroying the modal object also clears the modal setting, so the held calls are
            // released without a call to setModalObject.
            dataset->destroyObjects(modal);
            EXPECT_EQ(getModalObject(), nullptr);
        } else {
            setModalObject(nullptr);
        }
        // The held calls now run in the order they were raised, although others have overtaken
        // them meanwhile.
        dataset->processEvents();
        EXPECT_EQ(log, (std::vector<std::string>{"game", "deep", "game"}));
    }
    (void)above;
}
