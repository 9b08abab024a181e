#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <memory>

#include "record/Connection.h"
#include "record/Target.h"
#include "tests/support/TestRecord.h"

namespace qvr::test {

// The tests that run on each kind of record alike: a fresh record of the
// test's kind, open, or the test skipped with the reason it cannot be had.
class OpenRecord : public testing::TestWithParam<RecordKind> {
 protected:
  void SetUp() override {
    if (const std::string missing = TestRecord::Missing(GetParam()); !missing.empty())
      GTEST_SKIP() << missing;
    record_ = std::make_unique<TestRecord>(GetParam());
    QString error;
    target_ = *record::ParseTarget(QString::fromStdString(record_->Target()), error);
    connection_ = std::make_unique<record::Connection>(target_);
    ASSERT_TRUE(connection_->Open(error)) << error.toStdString();
  }

  void TearDown() override { connection_.reset(); }

  QSqlDatabase Database() const { return connection_->Database(); }

  std::unique_ptr<TestRecord> record_;
  record::Target target_;
  std::unique_ptr<record::Connection> connection_;
};

}  // namespace qvr::test
