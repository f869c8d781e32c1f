# Sources of core/lighting.
