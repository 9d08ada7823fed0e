// The key reader over DOS 06h/FFh, with its push-back slot.
#include <gtest/gtest.h>

#include "tests/host/vuex_fixture.h"
#include "viewer/keys.h"

namespace {

class Keys : public ::testing::Test {
protected:
    void SetUp() override { sim::load_program({}); }
    sim::Keyboard& kb() { return viewer_.keyboard(); }
    vuex_test::Viewer viewer_;
};

TEST_F(Keys, PeekHoldsTheByteAndAsksDosOnlyOnce) {
    kb().type({'A', 'B'});
    EXPECT_EQ(vuex::key_peek(), 0x8041);
    EXPECT_EQ(vuex::key_peek(), 0x8041);
    EXPECT_EQ(kb().delivered, 1u);
    EXPECT_EQ(kb().polls, 1u);
    EXPECT_EQ(vuex::key_read(), 0x41);   // from the slot, which is now empty
    EXPECT_EQ(vuex::key_read(), 0x42);   // from DOS
    EXPECT_EQ(vuex::key_peek(), 0);
}

TEST_F(Keys, HeldZeroByteIsNotAnEmptySlot) {
    kb().type({0x00, 0x3B});
    EXPECT_EQ(vuex::key_peek(), 0x8000);
    EXPECT_EQ(vuex::key_peek(), 0x8000);
    EXPECT_EQ(vuex::key_read(), 0x00);
}

TEST_F(Keys, PushBackKeepsTheFirstKey) {
    EXPECT_EQ(vuex::key_push_back('x'), 0);
    EXPECT_EQ(vuex::key_push_back('y'), 0x8078);
    EXPECT_EQ(vuex::key_peek(), 0x8078);
    EXPECT_EQ(vuex::key_read(), 'x');
    EXPECT_EQ(kb().polls, 0u);
    // A pushed-back 0x00 starts an extended key like a typed one.
    EXPECT_EQ(vuex::key_push_back(0x00), 0);
    kb().type({0x44});
    EXPECT_EQ(vuex::key_get(), 0x8044);
}

TEST_F(Keys, PollJoinsTwoByteKeys) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t code;
    } cases[] = {
        {{0x00, 0x3B}, 0x803B},   // F1
        {{0x80, 0x48}, 0x8048},   // 0x80 starts an extended key too
        {{0x82, 0xA0}, 0x82A0},   // double-byte character
        {{0x81, 0x40}, 0x8140},   {{0x9F, 0xFC}, 0x9FFC}, {{0xE0, 0x40}, 0xE040}, {{0xFC, 0x4B}, 0xFC4B},
        {{'A'}, 0x0041},          {{0xA0}, 0x00A0},       {{0xDF}, 0x00DF},       {{0xFD}, 0x00FD},
        {{0xFF}, 0x00FF},         {{0x7F}, 0x007F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        kb().pending.assign(c.bytes.begin(), c.bytes.end());
        kb().pending.push_back('z');
        EXPECT_EQ(vuex::key_poll(), c.code);
        EXPECT_EQ(kb().pending.size(), 1u);   // exactly the key's bytes were taken
        vuex::key_service(vuex::key_op::flush, 0);
    }
}

TEST_F(Keys, PollWithNoKeyReturnsAtOnce) {
    EXPECT_EQ(vuex::key_poll(), 0);
    EXPECT_EQ(kb().polls, 1u);
}

// DOS reports "no character" three times before the key comes.
struct LateKey : sim::Device {
    sim::Keyboard* kb = nullptr;
    int calls = 0;
    bool interrupt(uint8_t number, pc::Regs& r) override {
        if (number == 0x21 && pc::hi(r.ax) == 0x06 && ++calls == 4) kb->type({'q'});
        return false;
    }
};

TEST(KeyRead, WaitsUntilACharacterArrives) {
    sim::boot();
    LateKey& late = sim::machine().add<LateKey>();   // sees each call before the keyboard
    late.kb = &sim::machine().add<sim::Keyboard>();
    sim::load_program({});
    EXPECT_EQ(vuex::key_read(), 'q');
    EXPECT_EQ(late.kb->polls, 4u);
}

TEST_F(Keys, FlushAndDrainDiscardEverything) {
    kb().type({'a', 'b', 'c'});
    vuex::key_peek();
    EXPECT_EQ(vuex::key_service(vuex::key_op::flush, 0), 0);
    EXPECT_TRUE(kb().pending.empty());
    EXPECT_EQ(vuex::key_peek(), 0);

    kb().type({'d', 0x00, 0x3B, 0x82, 0xA0});
    EXPECT_EQ(vuex::key_drain(), 0);
    EXPECT_TRUE(kb().pending.empty());
    EXPECT_EQ(vuex::key_peek(), 0);
    EXPECT_EQ(kb().delivered, 8u);
}

}  // namespace
