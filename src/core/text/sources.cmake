# Sources of core/text.
