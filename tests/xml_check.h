// A strict well-formedness check for the markup the page writer produces,
// shared by the tests and the fuzz targets so that neither needs an XML
// library.
#ifndef FOLVA_TESTS_XML_CHECK_H_
#define FOLVA_TESTS_XML_CHECK_H_

#include <string>

namespace folva_test {

// True when `text` is a well-formed XML document: an optional
// "<!DOCTYPE html>", then exactly one root element, every element closed in
// order, attributes quoted and not repeated, every '&' a known entity or a
// character reference and no '<' outside markup. Stricter than XML in one
// way: only printable ASCII, TAB, LF and CR may appear, which is all the
// page ever holds. On false, *why says what and where.
bool well_formed_xml(const std::string& text, std::string* why);

}  // namespace folva_test

#endif  // FOLVA_TESTS_XML_CHECK_H_
