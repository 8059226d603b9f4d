#include "Mirvak/ui/FocusedValues.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace mirvak {
namespace {

// Keys of the test's own: two of the same type must not share a value.
struct TestKeys {
    static constexpr FocusedValueKey<std::string> first{"test.first"};
    static constexpr FocusedValueKey<std::string> second{"test.second"};
    static constexpr FocusedValueKey<bool> flag{"test.flag"};
};

// A model the registry follows while it is published.
class TestModel : public QObject {
    Q_OBJECT

signals:
    void changed();
};

struct TestModelKeys {
    static constexpr FocusedModelKey<TestModel> model{"test.model"};
};

class FocusedValuesTest : public testing::Test {
protected:
    FocusedValuesTest() {
        QObject::connect(&values, &FocusedValues::changed, [this] { ++changes; });
    }
    FocusedValues values;
    int changes = 0;
    const int ownerA = 0;
    const int ownerB = 0;
};

TEST_F(FocusedValuesTest, KeysOfOneTypeHoldTheirOwnValues) {
    EXPECT_FALSE(values.value(TestKeys::first)) << "nothing before a publish";
    values.publish(TestKeys::first, &ownerA, std::string("one"));
    values.publish(TestKeys::second, &ownerB, std::string("two"));
    EXPECT_EQ(values.value(TestKeys::first), "one");
    EXPECT_EQ(values.value(TestKeys::second), "two");
    EXPECT_EQ(changes, 2);
}

TEST_F(FocusedValuesTest, AWithdrawalClearsOnlyWhatItsOwnerPublishedLast) {
    values.publish(TestKeys::first, &ownerA, std::string("a"));
    values.publish(TestKeys::second, &ownerA, std::string("a2"));
    values.publish(TestKeys::second, &ownerB, std::string("b"));
    changes = 0;

    values.withdraw(&ownerA);
    EXPECT_FALSE(values.value(TestKeys::first));
    EXPECT_EQ(values.value(TestKeys::second), "b") << "taken over by another publisher";
    EXPECT_EQ(changes, 1);

    values.withdraw(&ownerA);
    values.withdraw(nullptr);
    EXPECT_EQ(changes, 1) << "nothing left to withdraw is no change";
}

TEST_F(FocusedValuesTest, PublishingNothingClearsWhoeverPublished) {
    values.publish(TestKeys::first, &ownerA, std::string("a"));
    values.publish(TestKeys::first, &ownerB, std::nullopt);
    EXPECT_FALSE(values.value(TestKeys::first));
    values.publish(TestKeys::first, &ownerB, std::string("b"));
    values.withdraw(&ownerA);
    EXPECT_EQ(values.value(TestKeys::first), "b") << "the cleared owner no longer owns the key";
}

TEST_F(FocusedValuesTest, AReaderReferenceFollowsTheValueInPlace) {
    values.publish(TestKeys::first, &ownerA, std::string("a"));
    const std::optional<std::string>& read = values.value(TestKeys::first);
    values.publish(TestKeys::first, &ownerA, std::string("b"));
    EXPECT_EQ(read, "b");
    values.withdraw(&ownerA);
    EXPECT_FALSE(read);
}

TEST_F(FocusedValuesTest, AnEqualValueUnderTheSameOwnerIsNoChange) {
    values.publish(TestKeys::flag, &ownerA, true);
    values.publish(TestKeys::flag, &ownerA, true);
    EXPECT_EQ(changes, 1);
    values.publish(TestKeys::flag, &ownerB, true);
    EXPECT_EQ(changes, 2) << "another owner is a change";
    values.publish(TestKeys::flag, &ownerB, false);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(values.value(TestKeys::flag), false);
}

TEST_F(FocusedValuesTest, APublishedModelPassesOnItsChangesUntilWithdrawnOrDestroyed) {
    auto model = std::make_unique<TestModel>();
    values.publishModel(TestModelKeys::model, &ownerA, model.get());
    EXPECT_EQ(values.model(TestModelKeys::model), model.get());
    changes = 0;
    emit model->changed();
    EXPECT_EQ(changes, 1);

    values.withdraw(&ownerA);
    EXPECT_EQ(values.model(TestModelKeys::model), nullptr);
    changes = 0;
    emit model->changed();
    EXPECT_EQ(changes, 0) << "no longer followed";

    values.publishModel(TestModelKeys::model, &ownerA, model.get());
    model.reset();
    EXPECT_EQ(values.model(TestModelKeys::model), nullptr) << "a destroyed model reads as none";
}

TEST_F(FocusedValuesTest, AChangeGroupIsOneChange) {
    {
        const FocusedValues::ChangeGroup group(values);
        values.publish(TestKeys::first, &ownerA, std::string("a"));
        {
            const FocusedValues::ChangeGroup inner(values);
            values.publish(TestKeys::second, &ownerA, std::string("b"));
        }
        EXPECT_EQ(changes, 0) << "nothing before the outermost group ends";
    }
    EXPECT_EQ(changes, 1);
    { const FocusedValues::ChangeGroup empty(values); }
    EXPECT_EQ(changes, 1) << "a group without changes emits nothing";
}

} // namespace
} // namespace mirvak

#include "FocusedValuesTest.moc"
