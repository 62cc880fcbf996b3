/*
 * Implements iqelProp over two owned strings, a device and a property name; dup makes a new object
 * with the same names, while settings and filter return null.
 */
#ifndef ZAVO_CLIENT_TESTS_TESTPROP_H
#define ZAVO_CLIENT_TESTS_TESTPROP_H

#include <string>
#include <utility>

#include "iqelProp.h"

// A property record of the test's own, standing for the driver's.
class TestProp : public iqelProp {
 public:
  TestProp(std::string device, std::string property)
      : m_Device(std::move(device)), m_Property(std::move(property)) {}
  iqelProp* dup() const override { return new TestProp(m_Device, m_Property); }
  pmapper<imapHw2Kiv*>* settings() const override { return nullptr; }
  // The returned pointer stays valid only while this object lives, as with any std::string c_str.
  const char* device() const override { return m_Device.c_str(); }
  const char* property() const override { return m_Property.c_str(); }
  const char* filter() const override { return nullptr; }

 private:
  std::string m_Device;
  std::string m_Property;
};

#endif
