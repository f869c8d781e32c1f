# Sources of core/model.
