# Sources of core/util.
