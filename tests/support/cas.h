#pragma once

// Naming the instances of parameterised tests.

#include <gtest/gtest.h>

#include <string>

// Names each instance of a parameterised test after its case's nom field (a case type also
// prints as its nom, through a PrintTo of its own, when a case fails).
template <typename Cas> std::string nomDuCas(const testing::TestParamInfo<Cas>& instance) {
    return instance.param.nom;
}
