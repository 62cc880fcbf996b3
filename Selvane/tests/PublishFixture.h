#ifndef SELVANE_TESTS_PUBLISHFIXTURE_H
#define SELVANE_TESTS_PUBLISHFIXTURE_H

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ManCommon.h"
#include "ManDesc.h"
#include "ManRoot.h"
#include "PlantStore.h"
#include "SelvaneFixture.h"
#include "apmDataAccess.h"
#include "qelServer.h"

// The manager and the library's server on fresh stand-ins, tag names "value"
// and "stamp", the settings and the plant elements to publish.
class PublishFixture : public SelvaneFixture {
 protected:
  void SetUp() override {
    SelvaneFixture::SetUp();
    setTagNames("value", "stamp");
    loadStore(settingsStore() + ::plantStore());
    root_ = std::make_unique<ManRoot>(0, nullptr);
    zavolibsInit(0, nullptr);
  }

  void TearDown() override {
    ZavoServerControls::reset();
    root_.reset();
    SelvaneFixture::TearDown();
  }

  static void setTagNames(const char* data, const char* time) {
    delete[] g_zavoDataTagName;
    g_zavoDataTagName = common::strdup(data);
    delete[] g_zavoTimeTagName;
    g_zavoTimeTagName = common::strdup(time);
  }

  // Builds a description of `device` from the items; throws as `config` does.
  static ManDesc* publish(const char* device, const std::vector<std::string>& items) {
    ivector<CharString> list;
    for (const std::string& item : items) list.add(CharString(item.c_str()));
    auto desc = std::make_unique<ManDesc>();
    desc->config(device, list);
    return desc.release();
  }

  // The failure text of a description that cannot be built; "" when built.
  static std::string failure(const std::vector<std::string>& items) {
    try {
      publish("dev1", items);
    } catch (const ManException& ex) {
      return ex.mess();
    }
    return "";
  }

  // Log lines without their time.
  static std::string untimed(const std::string& out) {
    return std::regex_replace(out, std::regex(" at [0-9.]+ [0-9:.]+\\)"), ")");
  }

  static qelProp* property(const char* device, const char* name) {
    return theServer.load()->find(device, name);
  }

  // What a client reading the property gets, as the library reads it.
  static kivData read(qelProp* prop) {
    kivData out;
    pvssLock();
    try {
      prop->apm()->get(&out, nullptr);
    } catch (...) {
      pvssUnlock();
      throw;
    }
    pvssUnlock();
    return out;
  }

  std::unique_ptr<ManRoot> root_;
};

#endif
