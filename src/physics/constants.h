#pragma once
// Physical constants, CODATA 2018, in one place for every room that converts between field,
// frequency and g: the cursors, the field axis, the converters and the simulated sample.
namespace tavi {

// The Planck constant, exact since the SI's 2019 definition, in J s.
inline constexpr double kPlanckConstant = 6.62607015e-34;
// The Bohr magneton, measured, in J/T.
inline constexpr double kBohrMagneton = 9.2740100783e-24;

// The Avogadro constant, exact since 2019, per mol: spin counts as concentrations.
inline constexpr double kAvogadroConstant = 6.02214076e23;

// h / muB in gauss per GHz (714.4773...): resonance h f = g muB B gives B = f x this / g.
inline constexpr double kGaussPerGigahertz = kPlanckConstant / kBohrMagneton * 1e9 * 1e4;

}  // namespace tavi
